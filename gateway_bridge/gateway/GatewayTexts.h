// Fixed texts of the gateway dialog: the gateway paths with the names the log
// gives them, the guidance line of each stage and the advice shown with an
// error. One definition for every unit; nothing changes them at run time.
#pragma once

#include <QStringView>

#include <array>

// Indexed by the gateway sequence step 0..5.
extern const std::array<QStringView, 6> ApiPaths;
extern const std::array<QStringView, 6> OperationNames;

// Indexed by the dialog stage 0..5.
extern const std::array<QStringView, 6> GuidanceTexts;

extern const QStringView ContactText;
extern const QStringView UnknownErrorText;
// The notice of a job step whose outcome the gateway never told: it may have
// taken or given back the money.
extern const QStringView CommunicationErrorText;

// Indexed by ErrorCodeEntry::adviceIndex 0..8.
extern const std::array<QStringView, 9> AdviceTexts;
