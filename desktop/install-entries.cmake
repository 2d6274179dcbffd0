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

# Every folder the install put a file in, and those above it, open to every user whatever the
# installer's umask: CMake sets each file's mode, but makes folders under the umask, so under umask 077
# the menu entries, icons, metadata and man pages would be in folders nobody else can read. Folders are
# walked up to the prefix (or /etc, for the autostart entry); a staged install (DESTDIR) is opened up
# to its staging folder, all of which it made. Read and search bits are only ever added, so a folder
# of the system (a group-writable /usr/local/share, say) keeps the rest of its mode.
if(dest)
    set(tops "${dest}")
else()
    set(tops "${prefix}" "/etc")
endif()
set(folders)
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    string(FIND "${file}" "${dest}/" at)
    if(dest AND NOT at EQUAL 0)
        set(file "${dest}${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    set(chain)
    list(FIND tops "${folder}" top)
    while(top EQUAL -1 AND NOT folder STREQUAL "/" AND NOT folder STREQUAL "")
        list(APPEND chain "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
        list(FIND tops "${folder}" top)
    endwhile()
    if(NOT top EQUAL -1)
        list(APPEND folders ${chain})
    endif()
endforeach()
list(REMOVE_DUPLICATES folders)
if(folders)
    execute_process(COMMAND chmod go+rx ${folders} COMMAND_ERROR_IS_FATAL ANY)
endif()
