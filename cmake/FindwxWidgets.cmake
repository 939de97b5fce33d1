# find_package(wxWidgets) as CMake's own module does it, once per set of
# components in a configure run: the module runs wx-config about ten times
# for each search, and the folders here ask for the same three sets eight
# times, which made up half of the configure step's time.
set(_sonvia_wx_results FOUND INCLUDE_DIRS LIBRARIES LIBRARY_DIRS DEFINITIONS DEFINITIONS_DEBUG CXX_FLAGS
  USE_FILE VERSION_STRING VERSION_MAJOR VERSION_MINOR VERSION_PATCH)
string(REPLACE ";" "," _sonvia_wx_key "SONVIA_WX_${wxWidgets_FIND_COMPONENTS}")
get_property(_sonvia_wx_known GLOBAL PROPERTY ${_sonvia_wx_key} SET)
if(_sonvia_wx_known)
  foreach(_sonvia_wx_result ${_sonvia_wx_results})
    get_property(wxWidgets_${_sonvia_wx_result} GLOBAL PROPERTY ${_sonvia_wx_key}_${_sonvia_wx_result})
  endforeach()
  include(FindPackageHandleStandardArgs)
  find_package_handle_standard_args(wxWidgets
    REQUIRED_VARS wxWidgets_LIBRARIES wxWidgets_INCLUDE_DIRS
    VERSION_VAR wxWidgets_VERSION_STRING)
else()
  include(${CMAKE_ROOT}/Modules/FindwxWidgets.cmake)
  if(wxWidgets_FOUND)
    foreach(_sonvia_wx_result ${_sonvia_wx_results})
      set_property(GLOBAL PROPERTY ${_sonvia_wx_key}_${_sonvia_wx_result} "${wxWidgets_${_sonvia_wx_result}}")
    endforeach()
    set_property(GLOBAL PROPERTY ${_sonvia_wx_key} TRUE)
  endif()
endif()
