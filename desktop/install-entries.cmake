# Run by `cmake --install` (and cpack): makes the launchers in bin/ and the desktop entries for the
# prefix being installed to. DESTDIR is honoured, as by every install step.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(dest "$ENV{DESTDIR}")

# An Exec path, quoted as desktop entries quote arguments when it holds anything but plain characters.
function(exec_path out path)
    if(path MATCHES "^[A-Za-z0-9_./+-]+$")
        set(${out} "${path}" PARENT_SCOPE)
    else()
        string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" escaped "${path}")
        set(${out} "\"${escaped}\"" PARENT_SCOPE)
    endif()
endfunction()

# bin/: relative links into the install folder; each program starts in the folder of its real file.
file(MAKE_DIRECTORY "${dest}${prefix}/${PELMORA_BINDIR}")
foreach(pair "pelmora=Pelmora" "pelmora-manager=Manager" "pelmora-reg=pelmora-reg")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 link)
    list(GET pair 1 program)
    set(at "${dest}${prefix}/${PELMORA_BINDIR}/${link}")
    message(STATUS "Installing: ${at}")
    file(REMOVE "${at}")
    file(CREATE_LINK "${PELMORA_LAUNCHER_TO_FOLDER}/${program}" "${at}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${prefix}/${PELMORA_BINDIR}/${link}")
endforeach()

# Made in a folder of this install's own: two installs from one build may run at once (the tests do).
string(RANDOM LENGTH 12 unique)
set(entries "${PELMORA_ENTRIES_BINARY}-${unique}")
exec_path(PELMORA_EXEC_TRAY "${prefix}/${PELMORA_BINDIR}/pelmora")
exec_path(PELMORA_EXEC_MANAGER "${prefix}/${PELMORA_BINDIR}/pelmora-manager")
exec_path(PELMORA_EXEC_RUN "${prefix}/${PELMORA_INSTALL_DIR}/pelmora-run")
# TryExec is a plain path, never quoted.
set(PELMORA_TRYEXEC_RUN "${prefix}/${PELMORA_INSTALL_DIR}/pelmora-run")
foreach(entry org.example.Pelmora.desktop org.example.Pelmora.Manager.desktop pelmora-run.desktop)
    configure_file("${PELMORA_ENTRIES_SOURCE}/${entry}.in" "${entries}/${entry}" @ONLY)
endforeach()
file(INSTALL "${entries}/org.example.Pelmora.desktop" "${entries}/org.example.Pelmora.Manager.desktop"
     DESTINATION "${prefix}/${PELMORA_DATADIR}/applications")

# The log-on entry goes where sessions look for it: /etc/xdg/autostart for the system's prefixes,
# beside the prefix for any other (link it to ~/.config/autostart to use it from there).
if(prefix STREQUAL "/usr" OR prefix STREQUAL "/usr/local")
    set(autostart "/etc/xdg/autostart")
else()
    set(autostart "${prefix}/etc/xdg/autostart")
endif()
file(INSTALL "${entries}/pelmora-run.desktop" DESTINATION "${autostart}")
file(REMOVE_RECURSE "${entries}")

# The folders of ours alone open to every user whatever the installer's umask: folders are made under
# it, CMake's default folder permissions included, and under umask 077 nobody else could start the
# programs.
foreach(folder "${PELMORA_INSTALL_DIR}" "${PELMORA_DATADIR}/doc/pelmora")
    file(CHMOD "${dest}${prefix}/${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
