# Precompiled headers: the GoogleTest and Qt headers (with the common standard ones) that tests and
# window sources include are parsed once per target (or once for all layer tests) instead of once
# per source file; parsing them was most of such a source's compile time.
option(TENLEVEL_PCH "Precompile the GoogleTest and Qt headers of tests and window sources" ON)

set(TENLEVEL_PCH_STD <algorithm> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <vector>)
set(TENLEVEL_PCH_QT <QLabel> <QLineEdit> <QMainWindow> <QObject> <QPainter> <QPushButton>
    <QTabWidget> <QTimer> <QWidget>)
set(TENLEVEL_PCH_GTEST <gtest/gtest.h>)

# ccache reuses results of sources compiled with a precompiled header only when told to trust it.
if(TENLEVEL_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# Precompiles `headers...` for `target` (with its own flags).
function(tenlevel_precompile target)
  if(TENLEVEL_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Lets `target` use the precompiled headers of `from`; both must be compiled with the same flags
# (g++ refuses a mismatch, and -Winvalid-pch says so).
function(tenlevel_reuse_precompiled target from)
  if(TENLEVEL_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
