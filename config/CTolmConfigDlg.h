// The options dialog: shows the settings of config.ini, keeps dependent
// controls enabled or disabled, and writes every setting back when the user
// confirms. The only place that changes config.ini; the keys themselves are
// CGrabConfig's table.
#pragma once

#include "platform/ui/CButton.h"
#include "platform/ui/CDialog.h"
#include "res/ResourceIds.h"

class CTolmConfigDlg : public CDialog {
public:
    enum { IDD = IDD_OPTIONS };

    explicit CTolmConfigDlg(CWnd* parent = nullptr);

    // Controls from config.ini / controls to config.ini; FALSE (after an
    // error box naming the file) when config.ini could not be written.
    void LoadFromConfig();
    BOOL SaveToIni();

    CString m_strSaveDir; // IDC_SAVE_DIR (a path)
    CButton m_chkOnlyLz;
    CButton m_chkDwImage;
    CButton m_chkOnlyText;
    CButton m_chkCreateDir;
    CButton m_chkLocalStyle;
    CButton m_chkContinueSaved;
    CButton m_chkEpub;
    int m_nMinText = 0; // IDC_MIN_TEXT
    CButton m_chkSkipWithoutLz;
    CButton m_chkWordsFilter;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    const MessageMap* GetMessageMap() const override;

    void OnSaveDefault();
    void OnConfirm();
    void OnBrowse();
    void OnOnlyLz();
    void OnWordsFilter();
    void OnOnlyText();
};
