; The Windows setup program: installs Quenlo for every user of the machine into
; Program Files (64-bit), adds the window to the Start menu, offers to put the command line on
; the PATH of the user who installs (removed again on uninstalling) and registers an
; uninstaller in Settings > Apps, which asks whether to remove the user's settings and session
; logs too. Both run without questions with /S: the command line goes on PATH, the settings
; and logs stay.
;
; makensis -DVERSION=1.2.1 -DFILES=<folder> -DICON=<quenlo.ico> -DOUTFILE=<setup.exe> quenlo.nsi
; FILES holds what is installed: quenlo-cli.exe, LICENSE.txt, NOTICES.txt, README.txt, the
; README's pictures, and quenlo.exe (the window, which gets the Start-menu entry) when it is
; built.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include StrFunc.nsh
!include WinMessages.nsh

${StrStr}
${UnStrRep}

!define PRODUCT "Quenlo"
!define PUBLISHER "Quenlo developers"
!if /FileExists "${FILES}/quenlo.exe"
  !define WINDOW
  !define ICON_EXE "quenlo.exe"
!else
  !define ICON_EXE "quenlo-cli.exe"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenlo"
; What the programs keep for each user: the window's settings and the session logs.
!define SETTINGS_KEY "Software\Quenlo"
!define ENVIRONMENT_KEY "Environment"
; The setup's strings hold NSIS_MAX_STRLEN characters: a longer PATH would be cut if written
; back, so it is left as it is.
!define PATH_ROOM 900

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A later setup installs over an earlier one, where that one was put.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) 2026 Quenlo developers. Free software under the MIT License."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${FILES}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "run it now" box: the window would run with the setup's administrator rights.
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The setup speaks the user's language: Chinese where the system's is, English otherwise.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "TradChinese"

; The Start-menu entry's name in each language. The uninstaller removes every one of them, so
; an entry made in another language than the uninstaller's own goes as well.
!define SHORTCUT_EN "Quenlo"
!define SHORTCUT_ZH_CN "Quenlo 短信DTU配置工具"
!define SHORTCUT_ZH_TW "Quenlo 簡訊DTU設定工具"
LangString SHORTCUT ${LANG_ENGLISH} "${SHORTCUT_EN}"
LangString SHORTCUT ${LANG_SIMPCHINESE} "${SHORTCUT_ZH_CN}"
LangString SHORTCUT ${LANG_TRADCHINESE} "${SHORTCUT_ZH_TW}"

LangString SECTION_PATH ${LANG_ENGLISH} "Command line on PATH (quenlo-cli in any console)"
LangString SECTION_PATH ${LANG_SIMPCHINESE} "将命令行加入 PATH（在任何控制台中使用 quenlo-cli）"
LangString SECTION_PATH ${LANG_TRADCHINESE} "將命令列加入 PATH（在任何主控台中使用 quenlo-cli）"
LangString PATH_TOO_LONG ${LANG_ENGLISH} "Your PATH is too long for the setup to change it safely. Add $INSTDIR to it yourself to run quenlo-cli from any console."
LangString PATH_TOO_LONG ${LANG_SIMPCHINESE} "您的 PATH 太长，安装程序无法安全地修改它。请自行将 $INSTDIR 加入 PATH，以便在任何控制台中运行 quenlo-cli。"
LangString PATH_TOO_LONG ${LANG_TRADCHINESE} "您的 PATH 太長，安裝程式無法安全地修改它。請自行將 $INSTDIR 加入 PATH，以便在任何主控台中執行 quenlo-cli。"
LangString REMOVE_DATA ${LANG_ENGLISH} "Remove your Quenlo settings (last port, window position, language) and your session logs as well?"
LangString REMOVE_DATA ${LANG_SIMPCHINESE} "同时删除您的 Quenlo 设置（上次的串口、窗口位置、语言）和会话日志吗？"
LangString REMOVE_DATA ${LANG_TRADCHINESE} "同時刪除您的 Quenlo 設定（上次的序列埠、視窗位置、語言）和工作階段記錄嗎？"

Function .onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Quenlo" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${FILES}/quenlo-cli.exe"
  !ifdef WINDOW
    File "${FILES}/quenlo.exe"
  !endif
  File "${FILES}/LICENSE.txt"
  File "${FILES}/NOTICES.txt"
  File "${FILES}/README.txt"
  SetOutPath "$INSTDIR\pictures"
  File "${FILES}/pictures/*.png"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  !ifdef WINDOW
    CreateShortcut "$SMPROGRAMS\$(SHORTCUT).lnk" "$INSTDIR\quenlo.exe" "" "$INSTDIR\quenlo.exe" 0
  !endif

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${ICON_EXE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; What the folder holds, in KiB, as Apps shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The installing user's own PATH (HKCU\Environment), with the folder once at its end.
Section "$(SECTION_PATH)" SecPath
  ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
  StrLen $1 $0
  IntCmp $1 ${PATH_ROOM} 0 0 path_too_long
  ${StrStr} $2 ";$0;" ";$INSTDIR;"
  StrCmp $2 "" 0 path_done
  StrCmp $0 "" 0 +3
    StrCpy $0 "$INSTDIR"
    Goto path_write
  ; A PATH that ends with ";" gets no empty entry.
  StrCpy $2 $0 1 -1
  StrCmp $2 ";" 0 +3
    StrCpy $0 "$0$INSTDIR"
    Goto path_write
  StrCpy $0 "$0;$INSTDIR"
path_write:
  WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $0
  ; Programs started from now on (Explorer's among them) see the new PATH.
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:${ENVIRONMENT_KEY}" /TIMEOUT=5000
  Goto path_done
path_too_long:
  MessageBox MB_OK|MB_ICONINFORMATION "$(PATH_TOO_LONG)" /SD IDOK
path_done:
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${SHORTCUT_EN}.lnk"
  Delete "$SMPROGRAMS\${SHORTCUT_ZH_CN}.lnk"
  Delete "$SMPROGRAMS\${SHORTCUT_ZH_TW}.lnk"
  ; Only what the setup put there: a file the user left in the folder keeps it.
  Delete "$INSTDIR\quenlo-cli.exe"
  Delete "$INSTDIR\quenlo.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICES.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\pictures\quenlo-windows-*.png"
  RMDir "$INSTDIR\pictures"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Call un.RemoveFromPath

  ; The user's own files go only when the user says so; without questions (/S) they stay.
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(REMOVE_DATA)" /SD IDNO IDNO keep_data
    SetShellVarContext current
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    StrCmp $LOCALAPPDATA "" +2
      RMDir /r "$LOCALAPPDATA\Quenlo"
    SetShellVarContext all
keep_data:
SectionEnd

; Takes the folder out of the user's PATH again, wherever it stands in it.
Function un.RemoveFromPath
  ReadRegStr $0 HKCU "${ENVIRONMENT_KEY}" "Path"
  StrCmp $0 "" done
  StrLen $1 $0
  IntCmp $1 ${PATH_ROOM} 0 0 done
  ${UnStrRep} $1 ";$0;" ";$INSTDIR;" ";"
  ; The ";" put around it, off again.
  StrCpy $1 $1 "" 1
  StrCpy $1 $1 -1
  StrCmp $1 $0 done
  StrCmp $1 "" 0 +3
    DeleteRegValue HKCU "${ENVIRONMENT_KEY}" "Path"
    Goto changed
  WriteRegExpandStr HKCU "${ENVIRONMENT_KEY}" "Path" $1
changed:
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:${ENVIRONMENT_KEY}" /TIMEOUT=5000
done:
FunctionEnd
