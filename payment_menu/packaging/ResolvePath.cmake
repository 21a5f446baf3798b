# tazunadeck_resolve_path(<out-var> <path> <root> <visitor> <missing>)
#
# Resolves <path> one name at a time as the kernel does, following every
# link (absolute ones from <root>, relative ones from the folder holding
# them), so that the folders it passes through are exactly those a program
# started by that path depends on: whoever may change any of them, the
# folder holding a link half-way included, decides what the path names.
#
# <root>: "" for the machine's own root folder, or a staged tree (DESTDIR)
#   that absolute links and ".." stay inside of.
# <visitor>: "" or a command called, in the order of the walk, with
#   (<folder as a path on disk> <the same folder inside <root>>) for each
#   folder that holds a name on the way; a folder may come more than once.
# <missing>: FAIL to stop with an error at a name that does not exist;
#   FOLDER to take it (and what follows) as a folder still to be made.
# <out-var>: the path it resolves to, inside <root>.
#
# Paths stay whole strings throughout (never CMake lists), so a name holding
# ";" is one name.
function(tazunadeck_resolve_path out_var path root visitor missing)
  set(current "/")
  set(rest "${path}")
  set(hops 0)
  while(TRUE)
    string(REGEX REPLACE "^/+" "" rest "${rest}")
    if(rest STREQUAL "")
      break()
    endif()
    string(FIND "${rest}" "/" slash)
    if(slash EQUAL -1)
      set(name "${rest}")
      set(rest "")
    else()
      string(SUBSTRING "${rest}" 0 ${slash} name)
      string(SUBSTRING "${rest}" ${slash} -1 rest)
    endif()
    if(name STREQUAL ".")
      continue()
    endif()
    if(name STREQUAL "..")
      cmake_path(GET current PARENT_PATH current)
      continue()
    endif()

    if(current STREQUAL "/")
      set(next "/${name}")
      if(root STREQUAL "")
        set(on_disk "/")
      else()
        set(on_disk "${root}")
      endif()
    else()
      set(next "${current}/${name}")
      set(on_disk "${root}${current}")
    endif()
    if(NOT visitor STREQUAL "")
      cmake_language(CALL ${visitor} "${on_disk}" "${current}")
    endif()

    if(IS_SYMLINK "${root}${next}")
      math(EXPR hops "${hops} + 1")
      if(hops GREATER 40)
        message(FATAL_ERROR "${root}${path} passes through more than 40 links; the install cannot tell "
            "which folders lead to it.")
      endif()
      file(READ_SYMLINK "${root}${next}" target)
      if(target MATCHES "^/")
        set(current "/")
      endif()
      set(rest "${target}/${rest}")
    elseif(EXISTS "${root}${next}" OR missing STREQUAL "FOLDER")
      set(current "${next}")
    else()
      message(FATAL_ERROR "${root}${next} does not exist (on the way to ${root}${path}).")
    endif()
  endwhile()
  set(${out_var} "${current}" PARENT_SCOPE)
endfunction()
