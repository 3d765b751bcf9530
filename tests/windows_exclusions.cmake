# The tests that the Windows build (run under Wine) leaves out, by program,
# each with the reason: they rest on POSIX or glibc behaviour that Windows
# does not have, not on the libraries' own logic. A program's list becomes a
# negative --gtest_filter.

# The copy keeps the source's POSIX permission bits (chmod 0640): Windows
# files have no mode bits, the C runtime reports 0666 for every writable file.
# Windows refuses to rename over a file another handle holds open (Wine 8 has
# no POSIX rename semantics either); files_test_win32.cpp checks that the
# copy then fails and changes nothing.
set(windows_excluded_platform_files_test
  FilesTest.CopyReplacesTheTargetAndLeavesNoTemporaryFile
  FilesTest.CopyReplacesATargetThatAnotherHandleHoldsOpen)
# The trace file is created with mode 0600: as above.
set(windows_excluded_platform_trace_test TraceTest.FileIsCreatedPrivate)
# The C runtime's strftime (msvcrt) knows only the C89 codes: %C %D %e %F %g
# %G %h %r %R %T %V give nothing, and %c is "03/05/24 12:05:09" instead of
# glibc's "Tue Mar  5 12:05:09 2024"; a lone trailing '%' is an error there.
set(windows_excluded_common_format_date_time_test
  FormatDateTimeTest.OrdinaryCodesUseEnglishNames
  FormatDateTimeTest.EnglishNamesUnderANonEnglishProcessLocale
  FormatDateTimeTest.TinyBuffersAndFormatsLongerThanTheBuffer)
