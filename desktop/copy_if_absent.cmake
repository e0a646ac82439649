# cmake -DSOURCE=... -DTARGET=... -P copy_if_absent.cmake
# Puts the starter list into the build tree's program folder once; after that the list
# there belongs to whoever runs the program from the build tree, and a rebuild keeps it.
if(NOT EXISTS "${TARGET}" AND NOT IS_SYMLINK "${TARGET}")
  file(COPY_FILE "${SOURCE}" "${TARGET}")
endif()
