// The library's own pictures (wallet logos, icons, button pictures), compiled
// in and looked up by the names the wallet table gives them.
#pragma once

#include <QImage>
#include <QStringView>

// The picture named `name`, whatever its case ("PngImage_1", "PNGIMAGE_1");
// a null image for an empty or unknown name.
QImage LoadPicture(QStringView name);
