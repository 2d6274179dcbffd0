# Run by cpack over the staged tree before it is packed. Staging makes folders and copies files under
# the packager's umask (and CMake's default folder permissions are masked by it too): under umask 077
# every folder would be 0700 in the package, and no other user could start the programs. The package
# gets the modes a system's own files have instead: folders and programs 0755, other files 0644.
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
    message(FATAL_ERROR "no staged tree at '${CPACK_TEMPORARY_DIRECTORY}'")
endif()
# X: the execute bits for folders and for files that already have one.
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
