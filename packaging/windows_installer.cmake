# The Windows installer, made by CPack's NSIS generator from the install rules: the
# programs with the user's guide, the README, the license and the example store in one
# folder under Program Files; Start-menu entries "Plumo", which starts plumo in the
# user's store folder %APPDATA%\Plumo, "Plumo Editor", its page in the browser, "Plumo
# folder" and "Read me", the guide; and an uninstaller that leaves that folder alone.

set(CPACK_GENERATOR NSIS)
# The NSIS code below is passed on as written.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_VENDOR "The Plumo developers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Plumo)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Plumo)
set(CPACK_NSIS_PACKAGE_NAME Plumo)
set(CPACK_NSIS_DISPLAY_NAME "Plumo ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/icons/plumo.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/icons/plumo.ico)
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${PROJECT_SOURCE_DIR}/icons/installer-welcome.bmp)
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP ${PROJECT_SOURCE_DIR}/icons/installer-welcome.bmp)
set(CPACK_NSIS_MUI_HEADERIMAGE ${PROJECT_SOURCE_DIR}/icons/installer-header.bmp)
# No line at the bottom naming the NSIS version. CPack's own setting would add /TRIM,
# which makensis refuses on Linux.
set(CPACK_NSIS_DEFINES "!define MUI_HEADERIMAGE_RIGHT\nBrandingText \" \"")
set(CPACK_NSIS_INSTALLED_ICON_NAME plumo.exe)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# A 64-bit installer: Debian's 64-bit-only Wine cannot start NSIS's default 32-bit
# stub, and the programs are 64-bit anyway. CPack's own script, with the target set
# before its first command, is found first on CMAKE_MODULE_PATH.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in nsis_template)
string(FIND "${nsis_template}" "  !define VERSION " first_command)
if(first_command LESS 0)
  message(FATAL_ERROR "CPack's NSIS.template.in has changed: set its Target anew")
endif()
string(REPLACE "  !define VERSION " "  Target amd64-unicode\n  !define VERSION " nsis_template
       "${nsis_template}")
# The watcher at login is a component of its own, on by default, after the programs:
# the components page offers it, and the install sections run in order.
foreach(anchor "  !include \"MUI.nsh\"" "  !insertmacro MUI_RESERVEFILE_INSTALLOPTIONS" "  @CPACK_NSIS_PAGE_COMPONENTS@" "Section \"-Add to path\""
               "  @CPACK_NSIS_LICENSE_PAGE@" "  !insertmacro MUI_PAGE_FINISH")
  string(FIND "${nsis_template}" "${anchor}" found)
  if(found LESS 0)
    message(FATAL_ERROR "CPack's NSIS.template.in has changed: place the pages' settings anew")
  endif()
endforeach()
# The one component's description stands in the description box from the start, not
# only under the pointer.
string(REPLACE "  @CPACK_NSIS_PAGE_COMPONENTS@" [=[
  !define PLUMO_WATCHER_DESCRIPTION "Starts plumo --watch, without a window, each time you log in: a new signature every 30 seconds, for a mail client that stays open. For you, the user who installs."
  !define MUI_COMPONENTSPAGE_TEXT_DESCRIPTION_INFO "${PLUMO_WATCHER_DESCRIPTION}"
  !insertmacro MUI_PAGE_COMPONENTS]=] nsis_template "${nsis_template}")
# Modern UI 2. The template's options page (PATH and the desktop, neither of which this
# installer offers) takes InstallOptions' own macros in place of the old UI's.
string(REPLACE "  !include \"MUI.nsh\"" "  !include \"MUI2.nsh\"\n  !include \"InstallOptions.nsh\""
       nsis_template "${nsis_template}")
string(REPLACE "  !insertmacro MUI_RESERVEFILE_INSTALLOPTIONS" "  ReserveFile /plugin InstallOptions.dll"
       nsis_template "${nsis_template}")
string(REPLACE "!insertmacro MUI_INSTALLOPTIONS_" "!insertmacro INSTALLOPTIONS_" nsis_template
       "${nsis_template}")
# The MIT licence asks nothing of the user who installs: it is shown, with Next.
string(REPLACE "  @CPACK_NSIS_LICENSE_PAGE@" [=[
  !define MUI_PAGE_HEADER_TEXT "License"
  !define MUI_PAGE_HEADER_SUBTEXT "The terms under which you may use and share Plumo."
  !define MUI_LICENSEPAGE_TEXT_TOP "Plumo is free software, under the MIT licence:"
  !define MUI_LICENSEPAGE_TEXT_BOTTOM "You may use, copy, change and pass on Plumo under these terms; there is nothing to accept. LICENSE.txt in Plumo's folder holds them."
  !define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
  @CPACK_NSIS_LICENSE_PAGE@]=] nsis_template "${nsis_template}")
# The finish page offers the first steps; neither runs in a silent install. Both start
# their program directly, where the Start menu's entries do.
string(REPLACE "  !insertmacro MUI_PAGE_FINISH" [=[
  !define MUI_FINISHPAGE_RUN
  !define MUI_FINISHPAGE_RUN_TEXT "Open Plumo Editor"
  !define MUI_FINISHPAGE_RUN_FUNCTION OpenEditor
  !define MUI_FINISHPAGE_SHOWREADME
  !define MUI_FINISHPAGE_SHOWREADME_TEXT "Start the watcher now"
  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION StartWatcher
  !insertmacro MUI_PAGE_FINISH]=] nsis_template "${nsis_template}")
string(REPLACE "Section \"-Add to path\"" [=[
; Only this user has a store, so only this user's Startup folder gets the watcher: a
; program without a console, which shows no window.
Section "Watcher at login" watcher_at_login
  SetShellVarContext current
  SetOutPath "$APPDATA\Plumo"
  CreateDirectory "$SMSTARTUP"
  CreateShortCut "$SMSTARTUP\Plumo watcher.lnk" "$INSTDIR\plumo.exe" "--watch"
  SetOutPath "$INSTDIR"
  StrCmp $SV_ALLUSERS "AllUsers" 0 +2
    SetShellVarContext all
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${watcher_at_login} "${PLUMO_WATCHER_DESCRIPTION}"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function OpenEditor
  SetShellVarContext current
  SetOutPath "$APPDATA"
  Exec '"$INSTDIR\plumo-editor.exe"'
FunctionEnd

Function StartWatcher
  SetShellVarContext current
  SetOutPath "$APPDATA\Plumo"
  Exec '"$INSTDIR\plumo.exe" --watch'
FunctionEnd

Section "-Add to path"]=] nsis_template "${nsis_template}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/NSIS.template.in "${nsis_template}")
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_BINARY_DIR}/packaging)

# %APPDATA% is left for the shell to expand, so the shortcuts work in the store folder of
# whoever uses them: "Plumo" starts plumo there, "Plumo folder" opens it in Explorer.
# "Plumo Editor" starts in %APPDATA% itself, which every user has: for a user without
# a store folder it makes one, from the example (editor_window_main.cc).
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  StrCpy $OUTDIR "%APPDATA%\Plumo"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Plumo.lnk" "$INSTDIR\plumo.exe"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Plumo folder.lnk" "$WINDIR\explorer.exe" "."
  StrCpy $OUTDIR "%APPDATA%"
  IfFileExists "$INSTDIR\plumo-editor.exe" 0 +2
    CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Plumo Editor.lnk" "$INSTDIR\plumo-editor.exe"
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\Read me.lnk" "$INSTDIR\guide.html"
]=])
# These commands come after the template has removed its key under the vendor's: the
# vendor's key goes too, unless another program keeps something there.
set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete "$SMPROGRAMS\$MUI_TEMP\Plumo.lnk"
  Delete "$SMPROGRAMS\$MUI_TEMP\Plumo folder.lnk"
  Delete "$SMPROGRAMS\$MUI_TEMP\Plumo Editor.lnk"
  Delete "$SMPROGRAMS\$MUI_TEMP\Read me.lnk"
]=])
string(APPEND CPACK_NSIS_DELETE_ICONS_EXTRA
       "  DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"\n")

# The store folder of the user who installs gets the example store, unless it holds a
# store already. The template works in the all-users context for an administrator;
# $APPDATA must be this user's.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  SetShellVarContext current
  CreateDirectory "$APPDATA\Plumo"
  IfFileExists "$APPDATA\Plumo\Plumo.ini" +2
    CopyFiles /SILENT "$INSTDIR\examples\Plumo.ini" "$APPDATA\Plumo"
  StrCmp $SV_ALLUSERS "AllUsers" 0 +2
    SetShellVarContext all
]=])

# A running watcher would keep plumo.exe from being replaced or removed: an install
# over an older one and the uninstaller stop it first, in the installing user's store
# folder, and the uninstaller removes its shortcut. The context is then set back as
# each one's start set it.
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [=[
  SetShellVarContext current
  IfFileExists "$INSTDIR\plumo.exe" 0 +4
  IfFileExists "$APPDATA\Plumo\*.*" 0 +3
    SetOutPath "$APPDATA\Plumo"
    ExecWait '"$INSTDIR\plumo.exe" --watch --stop'
  StrCmp $SV_ALLUSERS "AllUsers" 0 +2
    SetShellVarContext all
]=])
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  SetShellVarContext current
  IfFileExists "$APPDATA\Plumo\*.*" 0 +3
    SetOutPath "$APPDATA\Plumo"
    ExecWait '"$INSTDIR\plumo.exe" --watch --stop'
  SetOutPath "$TEMP"
  Delete "$SMSTARTUP\Plumo watcher.lnk"
  UserInfo::GetAccountType
  Pop $1
  StrCmp $1 "Admin" 0 +2
    SetShellVarContext all
  StrCmp $1 "Power" 0 +2
    SetShellVarContext all
]=])

# Thunderbird's native-messaging host, for every user of the machine: the key that Gecko
# reads names the manifest beside the programs.
if(TARGET plumo-thunderbird-host)
  string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  WriteRegStr HKLM "Software\Mozilla\NativeMessagingHosts\plumo_thunderbird" "" "$INSTDIR\plumo_thunderbird.json"
]=])
  string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  DeleteRegKey HKLM "Software\Mozilla\NativeMessagingHosts\plumo_thunderbird"
]=])
endif()
