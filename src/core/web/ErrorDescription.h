#pragma once

#include <QString>

// One entry of the server error table: the server module that reports the code
// and its short and full texts in Russian and English (any may be empty).
struct ErrorDescription
{
    int module = 0;
    int type = 0;
    int subject = 0;
    QString ruText;
    QString ruFullText;
    QString enText;
    QString enFullText;
};
