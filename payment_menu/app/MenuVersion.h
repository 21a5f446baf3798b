/*
 * Declares the accessor for the program's build version text.
 */
#pragma once

const char* MenuVersionString();
