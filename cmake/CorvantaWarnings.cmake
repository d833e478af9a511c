# Every target of ours compiles with -Wall -Wextra; third-party headers come in as system headers.
function(corvanta_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
