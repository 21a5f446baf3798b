# Run by `cmake --install` once the account store's writer is in place.
# pkexec runs the writer as root, so whoever may change it or any folder on
# the way to it could have their own program run as root: the install fails,
# naming the first of them, unless each is root's and writable by root alone.
# Every folder of the path the writer's links lead to, then of its path as
# given, is checked from the writer up to the root folder.
#
# Under DESTDIR the staged tree is checked instead: the staged writer and its
# folders below DESTDIR (the folders above DESTDIR are no part of what is
# installed), each owned by the account that installs, as a packager's
# staging is until the package makes it root's.
#
# TAZUNADECK_ACCOUNT_WRITER: the writer's path as installed (without DESTDIR).
cmake_policy(VERSION 3.25)

set(staging "$ENV{DESTDIR}")
if(staging)
  execute_process(COMMAND id -u OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(owner_name "the installing account's (uid ${owner})")
  set(paths "${TAZUNADECK_ACCOUNT_WRITER}")
else()
  set(owner 0)
  set(owner_name "root's")
  file(REAL_PATH "${TAZUNADECK_ACCOUNT_WRITER}" real)
  set(paths "${real}" "${TAZUNADECK_ACCOUNT_WRITER}")
endif()

set(checked)
foreach(path IN LISTS paths)
  while(TRUE)
    if(NOT staging OR NOT path STREQUAL "/")
      list(APPEND checked "${staging}${path}")
    endif()
    cmake_path(GET path PARENT_PATH parent)
    if(parent STREQUAL path)
      break()
    endif()
    set(path "${parent}")
  endwhile()
endforeach()
list(REMOVE_DUPLICATES checked)

foreach(path IN LISTS checked)
  execute_process(COMMAND stat -L -c "%u %a" -- "${path}"
      OUTPUT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  string(REGEX MATCH "^([0-9]+) [0-7]*([0-7])([0-7])$" matched "${status}")
  set(path_owner "${CMAKE_MATCH_1}")
  set(group_bits "${CMAKE_MATCH_2}")
  set(other_bits "${CMAKE_MATCH_3}")
  if(failed OR NOT matched OR NOT path_owner EQUAL owner OR group_bits MATCHES "[2367]" OR other_bits MATCHES "[2367]")
    message(FATAL_ERROR "${path} is not ${owner_name} or is writable by group or others (owner and mode: ${status}); "
        "the account store's writer runs as root, so the writer and every folder above it must be root's and "
        "writable by root alone.")
  endif()
endforeach()
