# Configures the small tree in widget-fence/ once per case: the unit of its library without
# widgets includes one header (or the library links one more target), and configuring must
# refuse it with the file, the line and the include named, or accept it. An include is known
# by the header it reaches however it is spelled; the layers' check reads includes the same way.
#   cmake -DSOURCE=<the source folder> -DWORK=<a scratch folder> -P CheckWidgetFence.cmake
cmake_minimum_required(VERSION 3.25)
set(_tree ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/cmake/widget-fence/ DESTINATION ${_tree})

# Each case: the include line, the targets the library links, and what the refusal says
# (empty: accepted).
set(_cases
    "#include <QWidget>|Qt6::Gui|src/rules/Rule.cpp:3 (zm_rules, a library without widgets) includes QWidget, a header of Qt Widgets"
    "#include <QtWidgets/QDialog>|Qt6::Gui|includes QtWidgets/QDialog, a header of Qt Widgets"
    "#  include <qmessagebox.h>|Qt6::Gui|includes qmessagebox.h, a header of Qt Widgets"
    "#include \"platform/ui/Box.h\"|Qt6::Gui|includes platform/ui/Box.h, a header of zm_ui, which links Qt Widgets"
    "#include \"ui_Form.h\"|Qt6::Gui|includes ui_Form.h, a form of the windows"
    "#include <QFont>|Qt6::Gui|"
    "#include <QPainter>|Qt6::Gui|"
    "#include <QAction>|Qt6::Gui|"
    "#include <qaction.h>|Qt6::Gui|"
    "#include \"rules/Rule.h\"|Qt6::Gui|"
    "#include \"rules/Rule.h\"|zm_ui|zm_rules must not depend on Qt6::Widgets (through zm_ui)"
    # Spelled relative to the file, or with "." and ".." on the way.
    "#include \"../platform/ui/Box.h\"|Qt6::Gui|src/rules/Rule.cpp:3 (zm_rules, a library without widgets) includes ../platform/ui/Box.h (platform/ui/Box.h), a header of zm_ui, which links Qt Widgets"
    "#include \"./../platform/ui/Box.h\"|Qt6::Gui|includes ./../platform/ui/Box.h (platform/ui/Box.h), a header of zm_ui"
    "#include <rules/../platform//ui/Box.h>|Qt6::Gui|includes rules/../platform//ui/Box.h (platform/ui/Box.h), a header of zm_ui"
    "#include <QtCore/../QtWidgets/QDialog>|Qt6::Gui|includes QtCore/../QtWidgets/QDialog (QtWidgets/QDialog), a header of Qt Widgets"
    "#include \"../../build/ui_Form.h\"|Qt6::Gui|includes ../../build/ui_Form.h, a path out of its include folder"
    "#include <../QtWidgets/QDialog>|Qt6::Gui|includes ../QtWidgets/QDialog, a path out of its include folder"
    "#include \"/usr/include/stdio.h\"|Qt6::Gui|includes /usr/include/stdio.h, a path out of its include folder"
    "#include \"./Rule.h\"|Qt6::Gui|"
    "#include \"../rules/Rule.h\"|Qt6::Gui|"
    # A header of a library above: beside the file, angled, relative.
    "#include \"plans/Plan.h\"|Qt6::Gui|src/rules/Rule.cpp:3 (zm_rules) includes plans/Plan.h (rules/plans/Plan.h), a header of zm_plans, a library above it"
    "#include <rules/plans/Plan.h>|Qt6::Gui|(zm_rules) includes rules/plans/Plan.h, a header of zm_plans, a library above it"
    "#include \"../rules/./plans/Plan.h\"|Qt6::Gui|includes ../rules/./plans/Plan.h (rules/plans/Plan.h), a header of zm_plans")
set(_failed "")
foreach(_case IN LISTS _cases)
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _include)
  list(GET _parts 1 _deps)
  list(GET _parts 2 _refusal)
  file(WRITE ${_tree}/src/rules/Rule.cpp
       "// The unit whose include the check tries.\n\n${_include}\n\nint rule() { return 1; }\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${_tree} -B ${WORK}/build -DZM_SOURCE_DIR=${SOURCE}
                          "-DZM_RULES_DEPS=${_deps}"
                  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  # The message comes wrapped to the terminal's width.
  string(REGEX REPLACE "[ \n]+" " " _err "${_err}")
  string(FIND "${_err}" "${_refusal}" _at)
  if(_refusal AND (_result EQUAL 0 OR _at LESS 0))
    string(APPEND _failed "\n${_include} (links ${_deps}): not refused with \"${_refusal}\":\n${_err}")
  elseif(NOT _refusal AND NOT _result EQUAL 0)
    string(APPEND _failed "\n${_include} (links ${_deps}): refused:\n${_err}")
  endif()
endforeach()
if(_failed)
  message(FATAL_ERROR "The widget fence:${_failed}")
endif()
