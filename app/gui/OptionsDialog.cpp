/*
 * Builds the crawl options dialog, fills its controls from a freshly loaded CGrabConfig and keeps
 * the dependent controls' enabled state in step with three check boxes. The constructor lays out
 * three group boxes, connects the browse buttons and check boxes, then loads the settings and
 * applies the enable rules in that order, so the enabled state matches the loaded values.
 * Confirming goes through accept, which writes every shown control back into a loaded config and
 * stays open if the file cannot be written. The browse buttons only fill their line edits.
 */
#include "app/gui/OptionsDialog.h"

#include "app/gui/Desktop.h"
#include "core/settings/AppLocations.h"
#include "core/settings/CGrabConfig.h"
#include "platform/files/Files.h"
#include "platform/files/UserFolders.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

namespace gui {

namespace {

// Each box gets an object name, like the other controls, by which it can be looked up.
QCheckBox* CheckBox(const char* text, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

// fromStdString reads the bytes as UTF-8, so paths and settings with Chinese text come through
// intact.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A folder or file path shown with "~" for the home folder.
QString Homely(const std::string& path)
{
    // The prefix test needs "home/", so with home "/home/u" the path "/home/u/.config/x.ini" shows
    // as "~/.config/x.ini" while "/home/u2/x" stays as it is. A home of "/" is never shortened.
    const std::string home = locations::CleanPath(platform::HomeFolder());
    if (home != "/" && path.rfind(home + "/", 0) == 0) {
        // Built by appending (g++ 12 at -O2 warns falsely of "~" + rest).
        std::string shown = "~";
        // Copies from index home.size() on, which keeps the '/' after the home folder.
        shown.append(path, home.size());
        return Q(shown);
    }
    return Q(path);
}

} // namespace

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("options"));
    // Beside the program the file is plain to see; otherwise the title says
    // where the settings go.
    QString title = QStringLiteral("抓取选项");
    if (!locations::IsPortable())
        title += QStringLiteral(" - ") + Homely(locations::ConfigFile());
    setWindowTitle(title);

    auto* general = new QGroupBox(QStringLiteral("常规"), this);
    saveDir = new QLineEdit(general);
    saveDir->setObjectName(QStringLiteral("saveDir"));
    browse = new QPushButton(QStringLiteral("..."), general);
    browse->setObjectName(QStringLiteral("browse"));
    browse->setAutoDefault(false);
    // Caps both "..." buttons at three times the width of "....", so the line edit beside them
    // takes the rest of the row.
    browse->setMaximumWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) * 3);
    onlyLz = CheckBox("只看楼主", "onlyLz", general);
    skipWithoutLz = CheckBox("自动删除楼主没有发言的分页", "skipWithoutLz", general);
    dwImage = CheckBox("下载图片（强烈推荐）", "dwImage", general);
    onlyText = CheckBox("只保存文字，存为txt文本文件", "onlyText", general);
    wordsFilter = CheckBox("帖子字数过滤", "wordsFilter", general);
    minTextBefore = new QLabel(QStringLiteral("帖子字数少于"), general);
    minText = new QSpinBox(general);
    minText->setObjectName(QStringLiteral("minText"));
    // Any non-negative word count fits; LoadFromConfig clamps a negative stored value to 0 before
    // setting it.
    minText->setRange(0, INT_MAX);
    minTextAfter = new QLabel(QStringLiteral("字不抓取"), general);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(saveDir, 1);
    folderRow->addWidget(browse);
    auto* lzRow = new QHBoxLayout;
    lzRow->addWidget(onlyLz);
    lzRow->addStretch(1);
    lzRow->addWidget(dwImage);
    auto* skipRow = new QHBoxLayout;
    // The 16-pixel indent sets skipWithoutLz under onlyLz, the box that enables it.
    skipRow->addSpacing(16);
    skipRow->addWidget(skipWithoutLz);
    skipRow->addStretch(1);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(wordsFilter);
    filterRow->addWidget(minTextBefore);
    filterRow->addWidget(minText);
    filterRow->addWidget(minTextAfter);
    filterRow->addStretch(1);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(new QLabel(QStringLiteral("保存路径"), general));
    generalLayout->addLayout(folderRow);
    generalLayout->addLayout(lzRow);
    generalLayout->addLayout(skipRow);
    generalLayout->addWidget(onlyText);
    generalLayout->addLayout(filterRow);

    auto* advanced = new QGroupBox(QStringLiteral("高级"), this);
    createDir = CheckBox("分别以帖子标题为名称新建文件夹保存该系列帖子", "createDir", advanced);
    localStyle = CheckBox("使用本地CSS文件可以脱机浏览页面不变形（推荐）", "localStyle", advanced);
    continueSaved = CheckBox("已保存过的帖子从上次的最后一页继续", "continueSaved", advanced);
    epub = CheckBox("同时生成电子书（EPUB）", "epub", advanced);
    auto* advancedLayout = new QVBoxLayout(advanced);
    for (QWidget* w : {static_cast<QWidget*>(createDir), static_cast<QWidget*>(localStyle),
                       static_cast<QWidget*>(continueSaved), static_cast<QWidget*>(epub)})
        advancedLayout->addWidget(w);

    auto* network = new QGroupBox(QStringLiteral("网络"), this);
    cookiesFile = new QLineEdit(network);
    cookiesFile->setObjectName(QStringLiteral("cookiesFile"));
    cookiesFile->setPlaceholderText(QStringLiteral("浏览器导出的 cookies.txt（可不填）"));
    browseCookies = new QPushButton(QStringLiteral("..."), network);
    browseCookies->setObjectName(QStringLiteral("browseCookies"));
    browseCookies->setAutoDefault(false);
    // Matches the first "..." button so both browse buttons have the same width.
    browseCookies->setMaximumWidth(browse->maximumWidth());
    proxy = new QLineEdit(network);
    proxy->setObjectName(QStringLiteral("proxy"));
    proxy->setPlaceholderText(QStringLiteral("例如 http://127.0.0.1:8080（可不填）"));
    auto* cookieRow = new QHBoxLayout;
    cookieRow->addWidget(cookiesFile, 1);
    cookieRow->addWidget(browseCookies);
    auto* networkLayout = new QFormLayout(network);
    networkLayout->addRow(QStringLiteral("Cookie 文件"), cookieRow);
    networkLayout->addRow(QStringLiteral("代理服务器"), proxy);

    auto* buttons = new QDialogButtonBox(this);
    // OK is the default button, and the browse buttons have auto-default turned off, so Enter in a
    // line edit confirms the dialog instead of opening a file chooser.
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // accept is virtual, so OK reaches OptionsDialog::accept and its save. Cancel and Esc reach
    // QDialog::reject and write nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &OptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(advanced);
    layout->addWidget(network);
    layout->addStretch(1);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &OptionsDialog::BrowseFolder);
    connect(browseCookies, &QPushButton::clicked, this, &OptionsDialog::BrowseCookies);
    // Only these three boxes control other widgets. Toggling one re-applies all the rules.
    for (QCheckBox* box : {onlyLz, wordsFilter, onlyText})
        connect(box, &QCheckBox::toggled, this, &OptionsDialog::ApplyRules);

    // Loading must come first: the setChecked calls fire toggled, but ApplyRules is still called
    // afterwards so the rules also hold when no box changed.
    LoadFromConfig();
    ApplyRules();
    ok->setFocus();
}

void OptionsDialog::ApplyRules()
{
    // A disabled control keeps its value, and that value is still saved.
    skipWithoutLz->setEnabled(onlyLz->isChecked());
    const bool filter = wordsFilter->isChecked();
    minText->setEnabled(filter);
    minTextBefore->setEnabled(filter);
    minTextAfter->setEnabled(filter);
    // Text-only saving turns off picture downloading, and unchecking onlyText turns it back on.
    dwImage->setEnabled(!onlyText->isChecked());
}

void OptionsDialog::LoadFromConfig()
{
    // Each call reads config.ini again, so the controls show the file as it is now, not the state
    // when the dialog opened.
    CGrabConfig config;
    config.Load();
    saveDir->setText(Q(config.m_strSaveDirSetting));
    minText->setValue(config.m_nMinText < 0 ? 0 : config.m_nMinText);
    onlyLz->setChecked(config.m_bOnlyLz);
    dwImage->setChecked(config.m_bDwImage);
    onlyText->setChecked(config.m_bOnlyText);
    createDir->setChecked(config.m_bCreateDir);
    localStyle->setChecked(config.m_bLocalStyle);
    continueSaved->setChecked(config.m_bContinueSaved);
    epub->setChecked(config.m_bEpub);
    skipWithoutLz->setChecked(config.m_bSkipWithoutLz);
    wordsFilter->setChecked(config.m_bWordsFilter);
    cookiesFile->setText(Q(config.m_cookiesFile));
    proxy->setText(Q(config.m_proxy));
}

bool OptionsDialog::SaveToIni()
{
    // Keys the dialog does not show keep their values.
    CGrabConfig config;
    config.Load();
    // The folder text is stored untrimmed, unlike the cookie file and proxy below, whose
    // surrounding blanks are dropped.
    config.m_strSaveDirSetting = saveDir->text().toStdString().c_str();
    config.m_bOnlyLz = onlyLz->isChecked();
    config.m_bDwImage = dwImage->isChecked();
    config.m_bOnlyText = onlyText->isChecked();
    config.m_bSkipWithoutLz = skipWithoutLz->isChecked();
    config.m_bWordsFilter = wordsFilter->isChecked();
    config.m_nMinText = minText->value();
    config.m_bCreateDir = createDir->isChecked();
    config.m_bLocalStyle = localStyle->isChecked();
    config.m_bContinueSaved = continueSaved->isChecked();
    config.m_bEpub = epub->isChecked();
    config.m_cookiesFile = cookiesFile->text().trimmed().toStdString();
    config.m_proxy = proxy->text().trimmed().toStdString();
    // On a failed write the box names the file, and the caller gets false so accept leaves the
    // dialog open.
    if (!config.SaveToIni()) {
        Inform(this, QStringLiteral("错误"),
               QStringLiteral("无法保存设置，文件不能写入：%1").arg(Q(ConfigIniPath())),
               QMessageBox::Critical);
        return false;
    }
    return true;
}

void OptionsDialog::accept()
{
    // Settings that could not be saved keep the dialog open (the box says
    // which file).
    if (SaveToIni())
        QDialog::accept();
}

void OptionsDialog::BrowseFolder()
{
    // Opens at the folder in the box (or the default one when it is empty),
    // else at its nearest existing parent.
    std::string start = locations::SaveFolder(
        locations::CleanPath(saveDir->text().toStdString().c_str()), locations::Front::Window);
    // Cuts the last path part while the folder is missing. For "/a/b/c", with only "/a" existing,
    // it goes "/a/b/c" to "/a/b" to "/a". It stops at a single leading part such as "/a" even if
    // that is missing, so the start never becomes empty.
    while (!platform::FolderExists(start.c_str()) && start.rfind('/') != std::string::npos &&
           start.rfind('/') > 0)
        start.resize(start.rfind('/'));
    const QString chosen =
        Desktop().chooseFolder(this, QStringLiteral("请选择保存抓取内容的文件夹"), Q(start));
    // An empty answer, meaning the chooser was cancelled, leaves the box unchanged.
    if (!chosen.isEmpty())
        saveDir->setText(chosen);
}

void OptionsDialog::BrowseCookies()
{
    // Starts at the file already named, else at the home folder.
    QString start = cookiesFile->text().trimmed();
    if (start.isEmpty())
        start = Q(platform::HomeFolder());
    const QString chosen = Desktop().chooseFile(this, QStringLiteral("请选择 Cookie 文件"), start);
    if (!chosen.isEmpty())
        cookiesFile->setText(chosen);
}

} // namespace gui
