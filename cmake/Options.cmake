# One INTERFACE target carries the settings every library and test shares.
add_library(surk_options INTERFACE)
target_compile_features(surk_options INTERFACE cxx_std_20)
target_compile_options(surk_options INTERFACE -Wall -Wextra)
if(SURK_WERROR)
  target_compile_options(surk_options INTERFACE -Werror)
endif()
target_compile_definitions(surk_options INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_STRICT_ITERATORS)
if(SURK_SANITIZE)
  target_compile_options(surk_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(surk_options INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz build (scripts/fuzz): every library instrumented for libFuzzer's coverage and
# checked by the sanitizers; the fuzz targets link libFuzzer itself (tests/CMakeLists.txt).
if(SURK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SURK_FUZZ needs clang++ (-DCMAKE_CXX_COMPILER=clang++): libFuzzer comes with clang")
  endif()
  if(NOT SURK_BUILD_TESTS)
    message(FATAL_ERROR "SURK_FUZZ needs SURK_BUILD_TESTS: the fuzz targets live beside the tests")
  endif()
  target_compile_options(surk_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(surk_options INTERFACE -fsanitize=address,undefined)
endif()
