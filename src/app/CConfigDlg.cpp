// Start-up, form, language and lifetime of the main dialog.

#include "app/CConfigDlg.h"

#include "app/CAboutDlg.h"
#include "texts/Texts.h"
#include "platform/SerialDriver.h"
#include "res/Resources.h"
#include "serial/SerialConstants.h"

CConfigDlg::CConfigDlg() : CConfigDlg(platform::MakeSystemSerialDriver()) {}

CConfigDlg::CConfigDlg(std::shared_ptr<platform::SerialDriver> serialDriver)
    : CDialog(IDD_CONFIG_DIALOG),
      m_session(std::move(serialDriver), static_cast<SessionObserver&>(*this),
                static_cast<SessionForm&>(*this)) {
    // Until the window exists, a job thread's end wakes every waiter.
    m_session.SetJobThreadEndWake([] { platform::WakeWaiters(platform::kNoWindow); });
}

CConfigDlg::~CConfigDlg() {
    // No list is posted to the window once this returns.
    if (m_pPortSource != nullptr) m_pPortSource->Stop();
    StopJobsForDestruction();
    WaitForJobThreads();
    // Handlers use the members below, so the window goes before they do.
    DestroyWindow();
}

const MessageMap& CConfigDlg::GetMessageMap() const {
    static const MessageMap map = {
        MapSysCommand(&CConfigDlg::OnSysCommand),
        MapBnClicked(IDC_BUTTON_OPEN, &CConfigDlg::OnOpenClose),
        MapTimer(&CConfigDlg::OnTimer),
        MapShowWindow(&CConfigDlg::OnShowWindow),
        MapBnClicked(IDC_BUTTON_CLEAR, &CConfigDlg::OnClear),
        MapBnClicked(IDC_BUTTON_LOAD, &CConfigDlg::OnLoad),
        MapBnClicked(IDC_BUTTON_FACTORY, &CConfigDlg::OnFactoryButton),
        MapMessage(WM_LINE_NOTICE, &CConfigDlg::OnLineNotice),
        MapMessage(WM_LOG_LINES, &CConfigDlg::OnLogLines),
        MapBnClicked(IDC_CHECK_HEXSMS, &CConfigDlg::OnHexSms),
        MapMessage(WM_COMM_ERR, &CConfigDlg::OnCommError),
        MapMessage(WM_PORTS_CHANGED, &CConfigDlg::OnPortsChanged),
        MapMessage(WM_PORT_BACK, &CConfigDlg::OnPortBack),
    };
    return map;
}

void CConfigDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_KEYVALUE, m_editKeyValue);
    DDX_Control(pDX, IDC_COMBO_KEYREAD, m_comboKeyRead);
    DDX_Control(pDX, IDC_CHECK_SHOWPHONE, m_checkShowPhoneNo);
    DDX_Control(pDX, IDC_CHECK_ENCODEHEX, m_checkEncodeHex);
    DDX_Control(pDX, IDC_CHECK_HEXSMS, m_checkHexSms);
    DDX_Control(pDX, IDC_EDIT_BYTEINTERVAL, m_editByteInterval);
    DDX_Control(pDX, IDC_EDIT_RETRY, m_editRetry);
    DDX_Control(pDX, IDC_EDIT_SMSCENTER, m_editSmsCenter);
    DDX_Control(pDX, IDC_EDIT_PEERPHONE, m_editPeerPhone);
    DDX_Control(pDX, IDC_COMBO_DEBUGLEVEL, m_comboDebugLevel);
    DDX_Control(pDX, IDC_COMBO_WORKMODE, m_comboWorkMode);
    DDX_Control(pDX, IDC_COMBO_SERMODE, m_comboSerMode);
    DDX_Control(pDX, IDC_COMBO_BAUD, m_comboBaud);
    DDX_Control(pDX, IDC_COMBO_PORT, m_comboPort);
    DDX_Control(pDX, IDC_EDIT_LOG, m_editLog);
    DDX_Text(pDX, IDC_EDIT_KEYVALUE, m_strKeyValue);
    DDV_MaxChars(pDX, m_strKeyValue, 10);
}

bool CConfigDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // The language first: the About entry is in it too.
    const uint16_t langId = m_langIdOverride.value_or(platform::SystemDefaultLangId());
    g_bChinese = IsChineseLangId(langId);
    if (CMenu* menu = GetSystemMenu(false)) {
        const std::string about = res::LoadString(IDS_ABOUTBOX);
        if (!about.empty()) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX,
                             g_bChinese ? about : std::string(txt::kAboutMenu.english));
        }
    }
    const platform::IconResource* icon = res::LoadIcon(IDR_MAINFRAME);
    SetIcon(icon, true);
    SetIcon(icon, false);

    m_strCaption = GetWindowText();
    m_strPlainCaption = m_strCaption;
    m_Serial.SetOwner(GetSafeHwnd());
    // The dialog has no use for the output-empty notice: not asking for it spares the port's
    // thread and the window thread a wake-up for every "s" sent while the unit is awaited.
    m_Serial.SetEventMask(EV_DEFAULT_MASK & ~EV_TXEMPTY);
    m_RxBuf.ResetLength();
    m_hRespEvent.ResetEvent();
    // A job thread's end wakes the waits of this window only.
    m_session.SetJobThreadEndWake(
        [window = GetSafeHwnd()] { platform::WakeWaiters(window); });

    ApplyLanguage(g_bChinese);
    StartFollowingPorts();
    return true;
}

void CConfigDlg::StartFollowingPorts() {
    m_pPortBox = std::make_unique<PortBoxFollower>(m_comboPort);
    if (m_pPortSource == nullptr) return;
    const platform::WindowHandle window = GetSafeHwnd();
    m_pPortSource->Start([this, window](const std::vector<ports::PortInfo>& ports) {
        {
            std::lock_guard lock(m_portsMutex);
            m_pendingPorts = ports;
        }
        platform::PostMessage(window, WM_PORTS_CHANGED);
    });
}

intptr_t CConfigDlg::OnPortsChanged(uintptr_t /*wParam*/, intptr_t /*lParam*/) {
    std::optional<std::vector<ports::PortInfo>> ports;
    {
        std::lock_guard lock(m_portsMutex);
        ports.swap(m_pendingPorts);
    }
    // Several lists posted quickly: the first message shows the newest, the others find none.
    if (ports && m_pPortBox) m_pPortBox->Show(*ports);
    return 0;
}

void CConfigDlg::ApplyLanguage(bool chinese) {
    if (!chinese) {
        for (const auto& label : txt::kEnglishLabels) {
            if (CWnd* control = GetDlgItem(label.id)) control->SetWindowText(label.english);
        }
    }
    const bool zh = chinese;
    m_comboKeyRead.AddString(zh ? txt::kKeyReadDisabled.chinese : txt::kKeyReadDisabled.english);
    m_comboKeyRead.AddString(zh ? txt::kKeyReadEnabled.chinese : txt::kKeyReadEnabled.english);
}

void CConfigDlg::OnSysCommand(uint32_t command, intptr_t lParam) {
    if ((command & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    // The close box (and Esc, with Quit grey) while a job runs: nothing happens, and the
    // title says why.
    if ((command & 0xFFF0u) == SC_CLOSE && IsJobRunning()) return ShowBusyNotice();
    CDialog::OnSysCommand(command, lParam);
}

void CConfigDlg::OnCancel() {
    // The jobs hold a pointer to this dialog: it is not closed under them.
    if (IsJobRunning()) return ShowBusyNotice();
    if (!MayQuitWithEdits()) return;
    CDialog::OnCancel();
}
