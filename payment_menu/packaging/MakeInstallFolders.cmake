# Run by `cmake --install` before anything is put in place.
# The folders the install makes must be 0755 whatever the installer's umask:
# cmake makes them with mkdir, which the umask cuts down (0700 under 077), and
# a till that cannot pass its program folder cannot start the menu. So each
# missing folder on the way to the install's destinations is made here first
# and given its mode explicitly; folders that already exist keep theirs (the
# final checks refuse one the till cannot pass or others could write).
#
# TAZUNADECK_INSTALL_FOLDERS_COUNT and TAZUNADECK_INSTALL_FOLDER_<n> (from 1):
# the destinations as installed (absolute, without DESTDIR); one variable
# each, so that a folder whose name holds ";" stays whole.
cmake_policy(VERSION 3.25)

foreach(index RANGE 1 ${TAZUNADECK_INSTALL_FOLDERS_COUNT})
  set(rest "$ENV{DESTDIR}${TAZUNADECK_INSTALL_FOLDER_${index}}")
  set(made "")
  while(NOT rest STREQUAL "")
    string(REGEX MATCH "^/*[^/]*" name "${rest}")
    string(LENGTH "${name}" length)
    string(SUBSTRING "${rest}" ${length} -1 rest)
    string(APPEND made "${name}")
    if(NOT EXISTS "${made}" AND NOT IS_SYMLINK "${made}")
      file(MAKE_DIRECTORY "${made}")
      file(CHMOD "${made}" DIRECTORY_PERMISSIONS
          OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endwhile()
endforeach()
