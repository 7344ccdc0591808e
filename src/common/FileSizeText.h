#pragma once

#include <QString>

namespace QuorvelCommon::FileSizeText {

// A file's size as a file manager on the desktop writes it: whole bytes below
// 1000 ("49 байт", "49 B"), above that kilo-, mega- and gigabytes of 1000 with
// one decimal in the interface's locale ("1,5 МБ", "1.5 MB"). Negative sizes
// give an empty text.
QString text(qint64 bytes);

} // namespace QuorvelCommon::FileSizeText
