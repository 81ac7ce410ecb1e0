# QUENLO_SANITIZE=address builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# QUENLO_SANITIZE=thread with ThreadSanitizer. Applied to every target of the build.
if(QUENLO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUENLO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUENLO_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUENLO_SANITIZE must be address, thread or empty")
endif()

# Fuzz builds instrument the whole core for coverage; the fuzz targets add the libFuzzer driver.
if(QUENLO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
