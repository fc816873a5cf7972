// The options dialog: shows the settings of config.ini, keeps dependent
// controls enabled or disabled, and writes every setting back when the user
// confirms (the keys are CGrabConfig's table). Cancel writes nothing.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace gui {

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    // Controls from config.ini / to config.ini; false (after a box naming
    // the file) when config.ini could not be written.
    void LoadFromConfig();
    bool SaveToIni();

    void accept() override;

    // The controls, named as they read.
    QLineEdit* saveDir;
    QPushButton* browse;
    QCheckBox* onlyLz;
    QCheckBox* skipWithoutLz;
    QCheckBox* dwImage;
    QCheckBox* onlyText;
    QCheckBox* wordsFilter;
    QLabel* minTextBefore;
    QSpinBox* minText;
    QLabel* minTextAfter;
    QCheckBox* createDir;
    QCheckBox* localStyle;
    QCheckBox* continueSaved;
    QCheckBox* epub;
    QLineEdit* cookiesFile;
    QPushButton* browseCookies;
    QLineEdit* proxy;

private:
    void ApplyRules();
    void BrowseFolder();
    void BrowseCookies();
};

} // namespace gui
