# Compiler settings shared by every target of the project.

find_program(NURV_CCACHE ccache)
if(NURV_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${NURV_CCACHE}")
endif()

# Our own code builds without warnings. The test build turns them into
# errors (NURV_WERROR); user builds do not, so that a newer compiler's new
# warning does not break them.
option(NURV_WERROR "Treat warnings in our code as errors" OFF)
set(NURV_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(NURV_WERROR)
  list(APPEND NURV_WARNINGS -Werror)
endif()

if(NURV_SANITIZE)
  set(NURV_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${NURV_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

# QCoro's awaitables need coroutine support switched on explicitly with GCC 12.
add_compile_options(-fcoroutines)
