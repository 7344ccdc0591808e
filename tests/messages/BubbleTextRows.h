#pragma once

#include <QString>
#include <QtTest>

// Texts a bubble must show as the label shows them: short, wrapped, one long
// word, emoji, links, markup that must stay text, line breaks, right to left.
// One "text" column; the empty text only where the test asks for it.
inline void addBubbleTextRows(bool withEmpty)
{
    QTest::addColumn<QString>("text");
    const QString words
        = QStringLiteral("Длинное сообщение из многих слов, которое переносится ").repeated(6);
    QTest::newRow("short") << QStringLiteral("ok");
    QTest::newRow("one character") << QStringLiteral(".");
    if (withEmpty)
        QTest::newRow("empty") << QString();
    QTest::newRow("sentence") << QStringLiteral("Message number 1234 with a little text");
    QTest::newRow("long wrapped") << words;
    QTest::newRow("long word") << QStringLiteral("x").repeated(300);
    QTest::newRow("emoji") << QStringLiteral("Привет 😀👍🏽 🇷🇺 ")
            + QStringLiteral("🎉").repeated(40);
    QTest::newRow("link") << QStringLiteral("see https://example.org/some/very/long/path/"
                                            "that/goes/on/and/on/index.html?a=1&b=2 ok");
    QTest::newRow("markup") << QStringLiteral("<b>not bold</b> &amp; <i>x</i> < > \" '");
    QTest::newRow("multi-line") << QStringLiteral("one\ntwo\n\nfour\n") + words;
    QTest::newRow("right to left") << QStringLiteral("שלום עולם, זו הודעה ארוכה בעברית ").repeated(5)
            + QStringLiteral("مرحبا بالعالم");
    QTest::newRow("tabs and spaces") << QStringLiteral("a\tb    c      ").repeated(20);
}
