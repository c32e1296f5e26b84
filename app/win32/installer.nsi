; The Windows installer of Quenvale: puts quenvale.exe in a folder of its own, adds a
; Start-menu shortcut and an "Apps & features" entry, and writes an uninstaller that takes
; all of it away again. A 64-bit installer (the program is 64-bit), so that the registry and
; "Program Files" it writes are the 64-bit ones that the program and Windows' own lists use.
;
; Per-machine (Program Files, HKLM; the default when the user may) or per-user
; (%LOCALAPPDATA%\Programs, HKCU): /AllUsers or /CurrentUser on the command line; /S installs
; and uninstalls silently. Built by makensis from cmake/Packaging.cmake, which passes
;   -DVERSION=1.2.3 -DEXE=path\to\quenvale.exe -DICON=path\to\quenvale.ico -DOUTFILE=setup.exe

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!ifndef VERSION | EXE | ICON | OUTFILE
  !error "pass -DVERSION, -DEXE, -DICON and -DOUTFILE"
!endif

!define PRODUCT "Quenvale"
!define PUBLISHER "Quenvale"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenvale"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; An update or a second run finds the earlier installation's mode and folder.
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include LogicLib.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var ModeSwitch ; "/AllUsers" or "/CurrentUser": the uninstaller removes what this mode added

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

!macro REGISTRY_ROOT_SWITCH
  ${If} $MultiUser.InstallMode == "AllUsers"
    StrCpy $ModeSwitch "/AllUsers"
  ${Else}
    StrCpy $ModeSwitch "/CurrentUser"
  ${EndIf}
!macroend

Section "Quenvale"
  !insertmacro REGISTRY_ROOT_SWITCH
  SetOutPath "$INSTDIR"
  File "/oname=quenvale.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quenvale.exe"

  ; SHCTX is HKLM for a per-machine installation, HKCU for a per-user one (MultiUser.nsh).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quenvale.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" $ModeSwitch'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" $ModeSwitch /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\quenvale.exe"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
