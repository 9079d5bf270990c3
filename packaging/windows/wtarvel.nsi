; The setup program of wTarvel for 64-bit Windows, made by scripts/windows:
;   makensis -DVERSION=... -DSTAGE=FOLDER -DICON=FILE.ico -DOUTFILE=FILE.exe wtarvel.nsi
; STAGE holds the programs with every DLL they load. It installs for all
; users into Program Files, with a Start-menu entry and an uninstaller;
; /S installs (or uninstalls) without asking.
; A 64-bit setup program: it runs where only 64-bit programs run (wine64).
Target amd64-unicode
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\wTarvel"

Name "wTarvel ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\wTarvel"
RequestExecutionLevel admin

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "wTarvel"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  File "/oname=wtarvel.ico" "${ICON}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\wTarvel.lnk" "$INSTDIR\wTarvel.exe" "" "$INSTDIR\wtarvel.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "wTarvel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\wtarvel.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the setup program put there: a folder chosen with other files in
; it keeps them.
Section "Uninstall"
  Delete "$SMPROGRAMS\wTarvel.lnk"
  Delete "$INSTDIR\platforms\*.dll"
  RMDir "$INSTDIR\platforms"
  Delete "$INSTDIR\styles\*.dll"
  RMDir "$INSTDIR\styles"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\wTarvel.exe"
  Delete "$INSTDIR\wtarvel-cli.exe"
  Delete "$INSTDIR\wtarvel.ico"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
