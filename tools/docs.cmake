# The version of the program: the `version` text of the gitee profile, which `vantle -v` prints.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/gitee-conf.yaml VANTLE_VERSION_LINE REGEX "^version:")
string(REGEX REPLACE "^version: *\"?([^\"]*)\"? *$" "\\1" VANTLE_VERSION "${VANTLE_VERSION_LINE}")

# Shell completions and the man page, generated from the grammar tables at build time into the
# build tree's share folder (the same layout as an installation).
set(VANTLE_DOCS_DIR ${CMAKE_SOURCE_DIR}/tools/vantle_docs)
# The grammar tables come from vantle_core, compiled once for the program and the generator.
add_executable(vantle_docs ${VANTLE_DOCS_DIR}/vantle_docs_main.cpp ${VANTLE_DOCS_DIR}/levels.cpp
  ${VANTLE_DOCS_DIR}/completion.cpp ${VANTLE_DOCS_DIR}/bash_completion.cpp ${VANTLE_DOCS_DIR}/zsh_completion.cpp
  ${VANTLE_DOCS_DIR}/fish_completion.cpp ${VANTLE_DOCS_DIR}/man_page.cpp)
target_link_libraries(vantle_docs PRIVATE vantle_core)
vantle_precompile(vantle_docs)
set_target_properties(vantle_docs PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(VANTLE_BASH_COMPLETION ${CMAKE_BINARY_DIR}/share/bash-completion/completions/vantle)
set(VANTLE_ZSH_COMPLETION ${CMAKE_BINARY_DIR}/share/zsh/vendor-completions/_vantle)
set(VANTLE_FISH_COMPLETION ${CMAKE_BINARY_DIR}/share/fish/vendor_completions.d/vantle.fish)
set(VANTLE_MAN_PAGE ${CMAKE_BINARY_DIR}/share/man/man1/vantle.1)
add_custom_command(
  OUTPUT ${VANTLE_BASH_COMPLETION} ${VANTLE_ZSH_COMPLETION} ${VANTLE_FISH_COMPLETION}
         ${VANTLE_MAN_PAGE}
  COMMAND vantle_docs ${CMAKE_BINARY_DIR}/share ${VANTLE_VERSION}
  DEPENDS vantle_docs
  COMMENT "Generating the shell completions and the man page")
add_custom_target(vantle_generated_docs ALL DEPENDS ${VANTLE_BASH_COMPLETION} ${VANTLE_ZSH_COMPLETION}
  ${VANTLE_FISH_COMPLETION} ${VANTLE_MAN_PAGE})

install(FILES ${VANTLE_BASH_COMPLETION} DESTINATION share/bash-completion/completions)
install(FILES ${VANTLE_ZSH_COMPLETION} DESTINATION share/zsh/vendor-completions)
install(FILES ${VANTLE_FISH_COMPLETION} DESTINATION share/fish/vendor_completions.d)
install(FILES ${VANTLE_MAN_PAGE} DESTINATION share/man/man1)
