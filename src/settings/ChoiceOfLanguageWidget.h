#pragma once

#include "Language.h"

#include <QWidget>

class LockedMark;
class QPushButton;
class QRadioButton;

namespace QuorvelSettings {
class Settings;
}

// The settings' language page: Russian or English for the next start, unless
// the organisation fixed the language; and the colours (ColourSchemeBox).
class ColourSchemeBox;

class ChoiceOfLanguageWidget : public QWidget
{
    Q_OBJECT

public:
    // settings: the store the choice goes to; null takes the process-wide one.
    explicit ChoiceOfLanguageWidget(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);

    QuorvelCommon::Language::Language savedLanguage() const { return m_savedLanguage; }
    QuorvelCommon::Language::Language chosenLanguage() const { return m_chosenLanguage; }
    ColourSchemeBox *colours() const { return m_colours; }

public Q_SLOTS:
    void init();
    void clicked();
    void pressSave();

private:
    void repolishButtons();

    QuorvelSettings::Settings *m_settings;
    QuorvelCommon::Language::Language m_savedLanguage = QuorvelCommon::Language::English;
    QuorvelCommon::Language::Language m_chosenLanguage = QuorvelCommon::Language::English;
    QRadioButton *m_rus = nullptr;
    QRadioButton *m_en = nullptr;
    QPushButton *m_save = nullptr;
    LockedMark *m_locked = nullptr;
    ColourSchemeBox *m_colours = nullptr;
};
