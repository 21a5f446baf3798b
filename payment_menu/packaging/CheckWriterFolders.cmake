# Run by `cmake --install` once everything is in place.
# pkexec runs the account store's writer as root, so whoever may change it or
# any folder on the way to it could have their own program run as root: the
# install fails, naming the first of them, unless each is root's and writable
# by root alone. "On the way" is every folder that resolving the writer's
# path passes through, the folder holding each link of each chain included
# (whoever may write there can point the link elsewhere later).
# The writer's folder must not lead into the program folder either, however
# it gets there: that folder is the till's to write once the menu runs.
#
# Under DESTDIR the staged tree is checked instead, as it will lie on the
# till: links resolved inside it, each folder below DESTDIR (the folders
# above it are no part of what is installed) owned by the account that
# installs, as a packager's staging is until the package makes it root's.
#
# TAZUNADECK_ACCOUNT_WRITER: the writer's path as installed (without DESTDIR).
# TAZUNADECK_PROGRAM_FOLDER: the menu's folder as installed; unset, the
#   writer is not compared with it.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ResolvePath.cmake)

set(staging "$ENV{DESTDIR}")
if(staging)
  execute_process(COMMAND id -u OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(owner_name "the installing account's (uid ${owner})")
else()
  set(owner 0)
  set(owner_name "root's")
endif()

function(tazunadeck_check_root_alone path inside)
  if(staging AND inside STREQUAL "/")
    return()
  endif()
  execute_process(COMMAND stat -c "%u %a" -- "${path}"
      OUTPUT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  string(REGEX MATCH "^([0-9]+) [0-7]*([0-7])([0-7])$" matched "${status}")
  set(path_owner "${CMAKE_MATCH_1}")
  set(group_bits "${CMAKE_MATCH_2}")
  set(other_bits "${CMAKE_MATCH_3}")
  if(failed OR NOT matched OR NOT path_owner EQUAL owner OR group_bits MATCHES "[2367]" OR other_bits MATCHES "[2367]")
    message(FATAL_ERROR "${path} is not ${owner_name} or is writable by group or others (owner and mode: ${status}); "
        "the account store's writer runs as root, so the writer and every folder on the way to it must be "
        "root's and writable by root alone.")
  endif()
endfunction()

tazunadeck_resolve_path(writer "${TAZUNADECK_ACCOUNT_WRITER}" "${staging}" tazunadeck_check_root_alone FAIL)
tazunadeck_check_root_alone("${staging}${writer}" "${writer}")

if(DEFINED TAZUNADECK_PROGRAM_FOLDER)
  tazunadeck_resolve_path(program_folder "${TAZUNADECK_PROGRAM_FOLDER}" "${staging}" "" FOLDER)
  cmake_path(GET writer PARENT_PATH writer_folder)
  cmake_path(IS_PREFIX program_folder "${writer_folder}" writer_in_program_folder)
  if(writer_in_program_folder)
    cmake_path(GET TAZUNADECK_ACCOUNT_WRITER PARENT_PATH given_folder)
    message(FATAL_ERROR "${staging}${given_folder}, the account store's writer's folder, leads to "
        "${staging}${writer_folder}, inside the program folder ${staging}${program_folder}, which the till's "
        "account writes; the writer runs as root and must lie where only root writes.")
  endif()
endif()
