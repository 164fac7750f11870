; The Windows installer of Kavrel, in Japanese: the install folder, the
; example in the public documents (where every user can write), a
; Start-menu folder whose shortcuts start in the install folder, an
; uninstaller registered with Windows, silent mode /S. The uninstaller
; removes what was installed and never touches the user's settings
; (%APPDATA%\Kavrel\Kavrel.Ini) nor other files in the install folder.
;
; Built by scripts/package.sh:
;   makensis -INPUTCHARSET UTF8 -DVERSION=X.Y.Z -DSTAGE=DIR -DOUTFILE=FILE packaging/kavrel.nsi
; STAGE holds the files of the zip (see scripts/package.sh). The command line
; is kavrel-cli.exe there: Windows does not tell Kavrel.exe from kavrel.exe.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define PRODUCT "Kavrel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kavrel"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Kavrel"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "Kavrel"
VIAddVersionKey /LANG=1041 "FileDescription" "Kavrel セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "The Kavrel developers"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "run Kavrel now": the installer runs as an administrator, and Kavrel
; started from it would keep its settings in that account's folder.
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Kavrel.PDF"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "操作説明書を開く"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Kavrel" SecMain
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}\Kavrel.exe"
  File "${STAGE}\kavrel-cli.exe"
  File "${STAGE}\SHEAD.HED"
  File "${STAGE}\SFOOT.FOT"
  File "${STAGE}\Kavrel.PDF"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  ; The example where every user can write (the install folder is read-only
  ; for them): the public documents, C:\Users\Public\Documents\Kavrel\example.
  SetOutPath "$DOCUMENTS\Kavrel\example"
  File "${STAGE}\example\sample.sim"
  File "${STAGE}\example\sample.ini"

  ; Shortcuts start in the install folder, where "HELP" finds Kavrel.PDF.
  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\Kavrel"
  CreateShortcut "$SMPROGRAMS\Kavrel\Kavrel.lnk" "$INSTDIR\Kavrel.exe"
  CreateShortcut "$SMPROGRAMS\Kavrel\Kavrel 操作説明書.lnk" "$INSTDIR\Kavrel.PDF"
  CreateShortcut "$SMPROGRAMS\Kavrel\Kavrel 例題フォルダ.lnk" "$DOCUMENTS\Kavrel\example"
  CreateShortcut "$SMPROGRAMS\Kavrel\Kavrel のアンインストール.lnk" "$INSTDIR\uninstall.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kavrel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Kavrel developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Kavrel.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: files the user saved in the install
; folder stay, and so does the folder then. The settings folder in the
; user's application data is not touched.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Kavrel\Kavrel.lnk"
  Delete "$SMPROGRAMS\Kavrel\Kavrel 操作説明書.lnk"
  Delete "$SMPROGRAMS\Kavrel\Kavrel 例題フォルダ.lnk"
  Delete "$SMPROGRAMS\Kavrel\Kavrel のアンインストール.lnk"
  RMDir "$SMPROGRAMS\Kavrel"
  ; The example as installed; what the user wrote beside it stays, and so
  ; does the folder then.
  Delete "$DOCUMENTS\Kavrel\example\sample.sim"
  Delete "$DOCUMENTS\Kavrel\example\sample.ini"
  RMDir "$DOCUMENTS\Kavrel\example"
  RMDir "$DOCUMENTS\Kavrel"
  Delete "$INSTDIR\Kavrel.exe"
  Delete "$INSTDIR\kavrel-cli.exe"
  Delete "$INSTDIR\SHEAD.HED"
  Delete "$INSTDIR\SFOOT.FOT"
  Delete "$INSTDIR\Kavrel.PDF"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
