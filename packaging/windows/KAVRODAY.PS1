# Registers KAVRODAY.BAT with the Task Scheduler: once a day at a random
# moment within half an hour after 04:15, whether you are logged on or
# not, as soon as it can be after a missed run, and on battery too.
# Replace C:\BBS\LORD by your LORD folder, then run this in PowerShell:
#   powershell -ExecutionPolicy Bypass -File C:\BBS\LORD\KAVRODAY.PS1
$run = New-ScheduledTaskAction -Execute C:\BBS\LORD\KAVRODAY.BAT
$day = New-ScheduledTaskTrigger -Daily -At 04:15 -RandomDelay 00:30:00
$how = New-ScheduledTaskSettingsSet -StartWhenAvailable `
    -AllowStartIfOnBatteries -DontStopIfGoingOnBatteries
$who = New-ScheduledTaskPrincipal -UserId $env:USERNAME -LogonType S4U
Register-ScheduledTask -TaskName "KAVRO news" -Action $run `
    -Trigger $day -Settings $how -Principal $who
