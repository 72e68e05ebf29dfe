# Each program's settings reach only the files that program opens: on the
# poster's settings (KAVRO.DAT and Kavro3.dat, only read) a load or a save
# of the configuration program's does not compile, while its own
# operations do; nor can the shared part be made on its own.
#   cmake -DCXX=<compiler> -DSOURCE_DIR=<source tree> -DWORK=<scratch directory> -P tests/settings_access_check.cmake

set(source ${WORK}/settings_access_check.cc)
function(compile body out_result out_errors)
  file(WRITE ${source}
       "#include \"common/files/news_config.h\"\nvoid Run(PosterSettings& poster, ConfigProgramSettings& config) {\n"
       "  (void)config;\n${body}\n}\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR} ${source} RESULT_VARIABLE result
                  ERROR_VARIABLE errors)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()

# What each program does with its own settings compiles.
string(CONCAT own "  poster.OpenDataFiles();\n  poster.LoadPostingChance();\n  poster.LoadMessages();\n"
       "  config.OpenDataFiles();\n  config.LoadSettings();\n  config.LoadMessages();\n"
       "  config.SaveMessage(1, \"x\");\n  config.SavePostingChance(2);\n  config.SaveSysopName(\"x\");\n"
       "  config.SaveGuideMarker(\"x\");")
compile("${own}" result errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the programs' own use of their settings does not compile:\n${errors}")
endif()

foreach(call "poster.LoadSettings()" "poster.SaveMessage(1, \"x\")" "poster.SavePostingChance(2)"
             "poster.SaveSysopName(\"x\")" "poster.SaveGuideMarker(\"x\")" "poster.NewsConfig::LoadSettings()"
             "NewsConfig shared")
  compile("  ${call};" result errors)
  if(result EQUAL 0)
    message(FATAL_ERROR "compiles, but must not: ${call}")
  endif()
  if(NOT errors MATCHES "protected")
    message(FATAL_ERROR "${call} fails for another reason than the settings' access:\n${errors}")
  endif()
endforeach()
file(REMOVE ${source})
message(STATUS "the poster's settings reach only the poster's files")
