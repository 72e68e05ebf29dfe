@ECHO OFF
REM KAVRO's daily run, for the Task Scheduler (KAVRODAY.PS1 registers it).
REM Keep it in your LORD folder, beside KAVRO.EXE, and put that folder in
REM place of C:\BBS\LORD below, with no \ at its end (a folder on a share
REM by its \\SERVER\SHARE\... name). KAVRO.LOG there keeps each run's
REM lines, and why a run could not start.
SETLOCAL
SET "LORD=C:\BBS\LORD"
PUSHD "%LORD%" 2>NUL
IF ERRORLEVEL 1 GOTO NOFOLDER
KAVRO "%LORD%" >>KAVRO.LOG 2>&1
EXIT /B %ERRORLEVEL%
:NOFOLDER
ECHO %DATE% %TIME% KAVRODAY: cannot change into %LORD% >>"%~dp0KAVRO.LOG"
EXIT /B 1
