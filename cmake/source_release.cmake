# The source release, the file distributions and users build from: the
# commit checked out as list_transform-<version>.tar.gz, with a SHA-256
# checksum file beside it, made by the "source_release" target from a git
# checkout. It carries the commit's time in its file SOURCE_DATE_EPOCH, so
# that what is built from it is what is built from the checkout.
find_program(TAR tar)
find_program(GZIP gzip)
if(GIT_FOUND AND TAR AND GZIP)
  add_custom_target(source_release
                    COMMAND ${CMAKE_COMMAND} -D git=${GIT_EXECUTABLE} -D tar=${TAR} -D gzip=${GZIP}
                            -D source_dir=${PROJECT_SOURCE_DIR} -D binary_dir=${PROJECT_BINARY_DIR}
                            -D name=${PROJECT_NAME}-${PROJECT_VERSION} -D epoch=${source_date_epoch}
                            -P ${PROJECT_SOURCE_DIR}/cmake/write_source_release.cmake
                    COMMENT "Writing the source release" VERBATIM)
endif()
