# SPDX-License-Identifier: GPL-3.0-or-later
# Each library of the program is included by its folder's name ("codecs/gif_codec.h") from an include
# root of its own, <build>/include/<target>/, which holds a link to that one folder. A target sees the
# roots of the libraries it links and no other, so that an include of a folder it may not use does not
# compile: "fatal error: reduction/color_reduction.h: No such file or directory".
function(vitrello_include_root target)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
