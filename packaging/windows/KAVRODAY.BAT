@ECHO OFF
REM KAVRO's daily run, for the Task Scheduler (KAVRODAY.PS1 registers it).
REM Replace C:\BBS\LORD by your LORD folder.
CD /D C:\BBS\LORD || EXIT /B 1
KAVRO C:\BBS\LORD >>KAVRO.LOG 2>&1
