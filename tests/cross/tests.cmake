# Cross-checks against independent libraries.  The check of the LU and eigen
# routines against Eigen is built only when Eigen's headers are found
# (Debian package libeigen3-dev, a test-only dependency).
find_package(Eigen3 3.3 QUIET NO_MODULE)
if(TARGET Eigen3::Eigen)
  add_executable(cross_eigen_tests ${CMAKE_CURRENT_LIST_DIR}/eigen_cross_test.cpp)
  target_link_libraries(cross_eigen_tests PRIVATE velkcore Eigen3::Eigen GTest::gtest GTest::gtest_main pthread)
  gtest_discover_tests(cross_eigen_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  # The minimiser's result superposed with Eigen's SVD.
  add_executable(cross_optimize_tests ${CMAKE_CURRENT_LIST_DIR}/optimize_superposition_test.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/../unit/message_library_env.cpp)
  target_include_directories(cross_optimize_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../unit)
  target_compile_definitions(cross_optimize_tests PRIVATE VELK_LIB_DIR="${CMAKE_SOURCE_DIR}/lib")
  target_link_libraries(cross_optimize_tests PRIVATE velkcore Eigen3::Eigen GTest::gtest GTest::gtest_main pthread)
  gtest_discover_tests(cross_optimize_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
else()
  message(STATUS "Eigen not found: the LU and eigen cross-checks are not built")
endif()

# Model files against gemmi and Biopython.
include(${CMAKE_CURRENT_LIST_DIR}/modelfiles.cmake)

# The shipped statistical tables against a second reader.
include(${CMAKE_CURRENT_LIST_DIR}/mdt.cmake)

# Structure-derived data against gemmi, freesasa and mkdssp.
include(${CMAKE_CURRENT_LIST_DIR}/structdata.cmake)

# Alignment files against Biopython.
include(${CMAKE_CURRENT_LIST_DIR}/alignment.cmake)
# The affine-gap core against EMBOSS needle and water.
include(${CMAKE_CURRENT_LIST_DIR}/align_core.cmake)

# Chain files against gemmi.
include(${CMAKE_CURRENT_LIST_DIR}/make_chains.cmake)
# The sphere search of pick_atoms against Biopython's NeighborSearch.
include(${CMAKE_CURRENT_LIST_DIR}/sphere_count.cmake)
# Spline restraints against SciPy.
include(${CMAKE_CURRENT_LIST_DIR}/spline.cmake)
# align2d against TM-align.
include(${CMAKE_CURRENT_LIST_DIR}/align2d.cmake)
# align3d on real pairs against an independent fit and TM-align.
include(${CMAKE_CURRENT_LIST_DIR}/align3d.cmake)
# The example modelling job and its model against gemmi.
include(${CMAKE_CURRENT_LIST_DIR}/model_job.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/two_templates.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/align2d_templates.cmake)
# The same job on a target with a long run of residues without template.
include(${CMAKE_CURRENT_LIST_DIR}/long_gap.cmake)

# Distance restraints from a template against gemmi and numpy.
include(${CMAKE_CURRENT_LIST_DIR}/template_distances.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/structure_analysis.cmake)
# Dendrogram merge levels against R's hclust.
include(${CMAKE_CURRENT_LIST_DIR}/dendrogram.cmake)
# superpose and compare: a turned copy, numpy's Kabsch fit, identical structures.
include(${CMAKE_CURRENT_LIST_DIR}/superpose_compare.cmake)
# The plotting program's curve fits against SciPy's least squares.
include(${CMAKE_CURRENT_LIST_DIR}/grevo_fit.cmake)
# build_profile beside psiblast on a planted family.
include(${CMAKE_CURRENT_LIST_DIR}/build_profile.cmake)
# sequence_search and seqfilter against Biopython, ssearch36 and cd-hit.
include(${CMAKE_CURRENT_LIST_DIR}/sequence_search.cmake)

# Model files of the example jobs against gemmi and Biopython's strict parser.
include(${CMAKE_CURRENT_LIST_DIR}/example_models.cmake)
