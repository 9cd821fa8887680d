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
