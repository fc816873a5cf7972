/*
 * Runs the options dialog. It fills its controls from a freshly loaded CGrabConfig and keeps
 * dependent controls enabled to match the boxes they depend on. On OK it writes the shown settings
 * back through CGrabConfig::SaveToIni. Settings the dialog does not show, such as the network keys
 * and the connection count, are loaded again before saving, so they are written back unchanged.
 */
#include "config/CTolmConfigDlg.h"

#include "config/AppLocations.h"
#include "config/CGrabConfig.h"
#include "platform/files/UserFolders.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Shell.h"
#include "res/ResourceIds.h"

namespace {

int CheckOf(bool on)
{
    return on ? BST_CHECKED : BST_UNCHECKED;
}

bool IsChecked(const CButton& box)
{
    return box.GetCheck() == BST_CHECKED;
}

} // namespace

CTolmConfigDlg::CTolmConfigDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CTolmConfigDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The folder box and the minimum-length field exchange values through UpdateData; the check
    // boxes are only attached here and are read and set directly.
    DDX_Text(pDX, IDC_SAVE_DIR, m_strSaveDir);
    DDX_Control(pDX, IDC_ONLY_LZ, m_chkOnlyLz);
    DDX_Control(pDX, IDC_DW_IMAGE, m_chkDwImage);
    DDX_Control(pDX, IDC_ONLY_TEXT, m_chkOnlyText);
    DDX_Control(pDX, IDC_CREATE_DIR, m_chkCreateDir);
    DDX_Control(pDX, IDC_LOCAL_STYLE, m_chkLocalStyle);
    DDX_Control(pDX, IDC_CONTINUE_SAVED, m_chkContinueSaved);
    DDX_Control(pDX, IDC_EPUB, m_chkEpub);
    DDX_Text(pDX, IDC_MIN_TEXT, m_nMinText);
    DDX_Control(pDX, IDC_SKIP_WITHOUT_LZ, m_chkSkipWithoutLz);
    DDX_Control(pDX, IDC_WORDS_FILTER, m_chkWordsFilter);
}

const MessageMap* CTolmConfigDlg::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        MapClicked<&CTolmConfigDlg::OnSaveDefault>(IDC_SAVE_DEFAULT),
        MapClicked<&CTolmConfigDlg::OnConfirm>(IDOK),
        MapClicked<&CTolmConfigDlg::OnBrowse>(IDC_BROWSE),
        MapClicked<&CTolmConfigDlg::OnOnlyLz>(IDC_ONLY_LZ),
        MapClicked<&CTolmConfigDlg::OnWordsFilter>(IDC_WORDS_FILTER),
        MapClicked<&CTolmConfigDlg::OnOnlyText>(IDC_ONLY_TEXT),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

BOOL CTolmConfigDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Beside the program the file is plain to see; otherwise the title says
    // where the settings go ("~" for the home folder).
    if (!locations::IsPortable()) {
        std::string file = locations::ConfigFile();
        const std::string home = locations::CleanPath(platform::HomeFolder());
        // Example: home /home/u and file /home/u/.config/skarrow/config.ini give
        // "~/.config/skarrow/config.ini"; a file outside the home folder is shown in full.
        if (home != "/" && file.starts_with(home + "/"))
            file = "~" + file.substr(home.size());
        CString title;
        GetWindowText(title);
        SetWindowText(title + " - " + file);
    }
    LoadFromConfig();
    // The Save-default button stays hidden, and its handler does nothing.
    if (CWnd* saveDefault = GetDlgItem(IDC_SAVE_DEFAULT))
        saveDefault->ShowWindow(SW_HIDE);
    // These calls come after LoadFromConfig, so the enabled state of dependent controls follows
    // the loaded check boxes.
    OnOnlyLz();
    OnWordsFilter();
    OnOnlyText();
    return TRUE;
}

void CTolmConfigDlg::LoadFromConfig()
{
    CGrabConfig config;
    config.Load();
    m_strSaveDir = config.m_strSaveDirSetting;
    // A negative minimum read from the file is shown as 0.
    m_nMinText = config.m_nMinText < 0 ? 0 : config.m_nMinText;
    m_chkOnlyLz.SetCheck(CheckOf(config.m_bOnlyLz));
    m_chkDwImage.SetCheck(CheckOf(config.m_bDwImage));
    m_chkOnlyText.SetCheck(CheckOf(config.m_bOnlyText));
    m_chkCreateDir.SetCheck(CheckOf(config.m_bCreateDir));
    m_chkLocalStyle.SetCheck(CheckOf(config.m_bLocalStyle));
    m_chkContinueSaved.SetCheck(CheckOf(config.m_bContinueSaved));
    m_chkEpub.SetCheck(CheckOf(config.m_bEpub));
    m_chkSkipWithoutLz.SetCheck(CheckOf(config.m_bSkipWithoutLz));
    m_chkWordsFilter.SetCheck(CheckOf(config.m_bWordsFilter));
    UpdateData(FALSE);
}

BOOL CTolmConfigDlg::SaveToIni()
{
    // The field has already been read by UpdateData(TRUE); a negative count is turned into 0 and
    // shown back before it is saved.
    if (m_nMinText < 0) {
        m_nMinText = 0;
        UpdateData(FALSE);
    }
    // Keys the dialog does not show keep their values.
    CGrabConfig config;
    config.Load();
    // The folder is stored as typed; CGrabConfig::SaveToIni normalises it when writing.
    config.m_strSaveDirSetting = m_strSaveDir;
    config.m_bOnlyLz = IsChecked(m_chkOnlyLz);
    config.m_bDwImage = IsChecked(m_chkDwImage);
    config.m_bOnlyText = IsChecked(m_chkOnlyText);
    config.m_bSkipWithoutLz = IsChecked(m_chkSkipWithoutLz);
    config.m_bWordsFilter = IsChecked(m_chkWordsFilter);
    config.m_nMinText = m_nMinText;
    config.m_bCreateDir = IsChecked(m_chkCreateDir);
    config.m_bLocalStyle = IsChecked(m_chkLocalStyle);
    config.m_bContinueSaved = IsChecked(m_chkContinueSaved);
    config.m_bEpub = IsChecked(m_chkEpub);
    if (!config.SaveToIni()) {
        CString text;
        text.Format("无法保存设置，文件不能写入：%s", ConfigIniPath().c_str());
        MessageBox(text, "错误", MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

void CTolmConfigDlg::OnSaveDefault() {}

void CTolmConfigDlg::OnConfirm()
{
    // A failed exchange of the fields' values leaves the dialog open, with nothing saved.
    if (!UpdateData(TRUE))
        return;
    // Settings that could not be saved keep the dialog open (the box says
    // which file).
    if (!SaveToIni())
        return;
    CDialog::OnOK();
}

void CTolmConfigDlg::OnBrowse()
{
    BROWSEINFOA info{};
    info.hwndOwner = nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = nullptr;
    info.lpszTitle = "请选择保存抓取内容的文件夹";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    info.lpfn = nullptr;
    // Opens at the folder in the box (or the default one when it is empty),
    // else at its nearest existing parent.
    CString current;
    GetDlgItemText(IDC_SAVE_DIR, current);
    // The start folder is worked out as the crawl would: an empty box gives the window's default,
    // and a set one has '~' expanded.
    CString start =
        locations::SaveFolder(locations::CleanPath(current.str()), locations::Front::Window);
    // Example: a missing /home/u/Downloads/Skarrow under an existing /home/u/Downloads opens at
    // the latter. The walk stops at a one-level path such as "/data", which is used even when
    // missing.
    while (!platform::FolderExists(start.str()) && start.ReverseFind('/') > 0)
        start = start.Left(start.ReverseFind('/'));
    info.lpszStartFolder = start;
    InitCommonControls();
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    char path[MAX_PATH] = {};
    SHGetPathFromIDListA(item, path);
    // The chooser's item is ours to free.
    ILFree(item);
    // Only a non-empty path replaces the box's text.
    if (path[0] != '\0')
        SetDlgItemText(IDC_SAVE_DIR, path);
}

void CTolmConfigDlg::OnOnlyLz()
{
    if (CWnd* skip = GetDlgItem(IDC_SKIP_WITHOUT_LZ))
        skip->EnableWindow(m_chkOnlyLz.GetCheck() == BST_CHECKED);
}

void CTolmConfigDlg::OnWordsFilter()
{
    BOOL on = m_chkWordsFilter.GetCheck() == BST_CHECKED;
    // The minimum-length field and the two controls beside it follow the words-filter box.
    for (int id : {IDC_MIN_TEXT, IDC_MIN_TEXT_BEFORE, IDC_MIN_TEXT_AFTER}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    }
}

void CTolmConfigDlg::OnOnlyText()
{
    // Plain-text output disables the picture box and leaves its check unchanged.
    if (CWnd* images = GetDlgItem(IDC_DW_IMAGE))
        images->EnableWindow(m_chkOnlyText.GetCheck() != BST_CHECKED);
}
