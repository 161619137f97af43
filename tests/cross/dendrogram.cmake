# Merge levels of the dendrogram command against R's hclust (Debian's
# r-base-core); skipped when Rscript is not installed.
if(EXISTS /usr/bin/python3 AND TARGET velk7v7)
  add_test(NAME cross.dendrogram_hclust
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/dendrogram_cross.py $<TARGET_FILE:velk7v7>
                   ${CMAKE_SOURCE_DIR}/lib/libs.lib ${CMAKE_CURRENT_BINARY_DIR}/cross_dendrogram)
  set_tests_properties(cross.dendrogram_hclust PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
