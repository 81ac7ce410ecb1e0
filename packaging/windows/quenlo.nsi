; The Windows setup program: installs Quenlo for every user of the machine into
; Program Files (64-bit), adds the window to the Start menu and registers an uninstaller in
; Settings > Apps. Both run without questions with /S.
;
; makensis -DVERSION=1.2.1 -DFILES=<folder> -DICON=<quenlo.ico> -DOUTFILE=<setup.exe> quenlo.nsi
; FILES holds what is installed: quenlo-cli.exe, LICENSE.txt, NOTICES.txt, README.md, and
; quenlo.exe (the window, which gets the Start-menu entry) when it is built.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh

!define PRODUCT "Quenlo"
!define PUBLISHER "Quenlo developers"
!if /FileExists "${FILES}/quenlo.exe"
  !define WINDOW
  !define ICON_EXE "quenlo.exe"
!else
  !define ICON_EXE "quenlo-cli.exe"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenlo"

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
  File "${FILES}/README.md"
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

Section "Uninstall"
  Delete "$SMPROGRAMS\${SHORTCUT_EN}.lnk"
  Delete "$SMPROGRAMS\${SHORTCUT_ZH_CN}.lnk"
  Delete "$SMPROGRAMS\${SHORTCUT_ZH_TW}.lnk"
  ; Only what the setup put there: a file the user left in the folder keeps it.
  Delete "$INSTDIR\quenlo-cli.exe"
  Delete "$INSTDIR\quenlo.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\NOTICES.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
