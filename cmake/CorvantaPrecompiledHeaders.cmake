# Precompiled headers. Most of a build's time went into parsing the same heavy headers again in
# every file: Qt's widgets, Coin, and Eigen and FCL, which the scene's headers bring in, and in the
# tests GoogleTest. They are parsed once for each of two groups of targets that compile with the
# same flags: the libraries and executables of the scene (with the benchmarks), and the tests. Each
# group's headers are compiled by a target of their own (corvanta_pch_scene, corvanta_pch_tests),
# whose flags every member of the group takes as well, so that the compiler can use them for every
# file of the group. The small libraries below the scene parse what they include.
#
# corvanta_precompiled_headers(<target> SCENE|BENCH|TESTS|OWN|CORE)

set(CORVANTA_PCH_STANDARD
    <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional> <string>
    <utility> <vector>)
set(CORVANTA_PCH_QT
    <QString> <QStringList> <QByteArray> <QVector> <QList> <QMap> <QHash> <QSet> <QVariant>
    <QDebug> <QFile> <QFileInfo> <QDir> <QSettings> <QRegularExpression> <QElapsedTimer>
    <QJsonArray> <QJsonDocument> <QJsonObject> <QDomDocument> <QObject> <QPointer> <QTimer>
    <QCoreApplication> <QApplication> <QWidget> <QDialog> <QMessageBox> <QAction> <QMenu>
    <QToolBar> <QIcon> <QLabel> <QLineEdit> <QPlainTextEdit> <QPushButton> <QCheckBox>
    <QComboBox> <QFormLayout> <QHBoxLayout> <QVBoxLayout> <QTreeWidget> <QTreeWidgetItem>)
set(CORVANTA_PCH_SCENE_HEADERS
    ${CORVANTA_PCH_STANDARD} ${CORVANTA_PCH_QT}
    <Inventor/SbLinear.h> <Inventor/nodes/SoSeparator.h> <Inventor/nodes/SoSwitch.h>
    <Inventor/nodes/SoMaterial.h> <Inventor/nodes/SoMatrixTransform.h>
    <Inventor/nodes/SoIndexedFaceSet.h> <Inventor/nodes/SoVertexProperty.h>
    <Eigen/Geometry>
    <fcl/narrowphase/collision_object.h> <fcl/narrowphase/collision_request.h>
    <fcl/narrowphase/collision_result.h> <fcl/geometry/bvh/BVH_model.h> <fcl/math/bv/OBBRSS.h>)
set(CORVANTA_PCH_TESTS_HEADERS
    ${CORVANTA_PCH_SCENE_HEADERS} <QTemporaryDir> <gtest/gtest.h>)

# The flags of each group: what its precompiled headers need.
add_library(corvanta_pch_flags_scene INTERFACE)
target_link_libraries(corvanta_pch_flags_scene INTERFACE Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Xml
    Qt5::OpenGL Coin::Coin Eigen3::Eigen fcl PkgConfig::DXFLIB)
add_library(corvanta_pch_flags_tests INTERFACE)
target_link_libraries(corvanta_pch_flags_tests INTERFACE corvanta_pch_flags_scene Qt5::Test
    GTest::gtest GTest::gmock)
# The tests' own code (their cases, tables and checks, not the code they test, which the libraries
# hold) is compiled without optimisation: most of its compile time went into optimising
# GoogleTest's expansions, which run once.
target_compile_options(corvanta_pch_flags_tests INTERFACE -O0)

# The targets that compile them.
foreach(group SCENE TESTS)
    string(TOLOWER ${group} name)
    add_library(corvanta_pch_${name} OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch/Empty.cpp)
    target_link_libraries(corvanta_pch_${name} PRIVATE corvanta_pch_flags_${name})
    target_precompile_headers(corvanta_pch_${name} PRIVATE ${CORVANTA_PCH_${group}_HEADERS})
endforeach()

# SCENE: a library or executable of the scene, which compiles with the scene's flags already.
# BENCH: a benchmark, which takes them. TESTS: a test, which takes the tests' flags. OWN: a library
# of the scene's headers whose flags differ (the compiler uses precompiled headers only where the
# macros they test are defined alike), which compiles them for itself. CORE: a library below the
# scene, which compiles the standard and Qt headers for itself.
function(corvanta_precompiled_headers target kind)
    if(kind STREQUAL "CORE")
        target_precompile_headers(${target} PRIVATE ${CORVANTA_PCH_STANDARD} ${CORVANTA_PCH_QT})
        return()
    endif()
    if(kind STREQUAL "OWN")
        target_precompile_headers(${target} PRIVATE ${CORVANTA_PCH_SCENE_HEADERS})
        return()
    endif()
    if(kind STREQUAL "BENCH")
        target_link_libraries(${target} PRIVATE corvanta_pch_flags_scene)
        set(kind SCENE)
    elseif(kind STREQUAL "TESTS")
        target_link_libraries(${target} PRIVATE corvanta_pch_flags_tests)
    endif()
    string(TOLOWER ${kind} name)
    target_precompile_headers(${target} REUSE_FROM corvanta_pch_${name})
endfunction()
