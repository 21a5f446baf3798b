# Run by `cmake --install` once everything is in place.
# The till runs the menu, which loads the payment library, looks for the
# policy among polkit's actions and for the writer before it asks pkexec to
# start it. An install that leaves any of them out of the till's reach (a
# folder on the way others cannot pass, a file they cannot read or run) would
# report success and leave a till that cannot take a payment or store its
# account: the install fails instead, naming the first such folder or file.
# The till's account is none the install knows, so "others" stand for it.
#
# Under DESTDIR the staged tree is checked, links resolved inside it, below
# DESTDIR alone (as CheckWriterFolders.cmake does).
#
# TAZUNADECK_MENU, TAZUNADECK_LIBRARY, TAZUNADECK_ACCOUNT_WRITER,
# TAZUNADECK_POLICY: the paths as installed (without DESTDIR).
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ResolvePath.cmake)

set(staging "$ENV{DESTDIR}")

# Whether others have the permissions `bit` (4 read, 1 execute or pass, 5
# both) on `path`; stops the install naming it when not.
function(tazunadeck_check_others path bit what)
  execute_process(COMMAND stat -c "%a" -- "${path}"
      OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  string(REGEX MATCH "([0-7])$" matched "${mode}")
  if(NOT failed AND matched)
    math(EXPR granted "${CMAKE_MATCH_1} & ${bit}")
  endif()
  if(failed OR NOT matched OR NOT granted EQUAL bit)
    message(FATAL_ERROR "${path} is out of the till's reach (mode: ${mode}): others must be able to ${what}, "
        "or the till's account cannot run the menu, load the payment library or store its account values.")
  endif()
endfunction()

function(tazunadeck_check_passable path inside)
  if(staging AND inside STREQUAL "/")
    return()
  endif()
  tazunadeck_check_others("${path}" 1 "pass through it")
endfunction()

# Each path with what others need of it.
function(tazunadeck_check_reached path bit what)
  tazunadeck_resolve_path(resolved "${path}" "${staging}" tazunadeck_check_passable FAIL)
  tazunadeck_check_others("${staging}${resolved}" ${bit} "${what}")
endfunction()

tazunadeck_check_reached("${TAZUNADECK_MENU}" 1 "run it")
tazunadeck_check_reached("${TAZUNADECK_LIBRARY}" 4 "read it")
tazunadeck_check_reached("${TAZUNADECK_ACCOUNT_WRITER}" 1 "run it")
# The menu lists the policies' folder to find the one naming the writer.
cmake_path(GET TAZUNADECK_POLICY PARENT_PATH policy_folder)
tazunadeck_check_reached("${policy_folder}" 5 "list it")
tazunadeck_check_reached("${TAZUNADECK_POLICY}" 4 "read it")
