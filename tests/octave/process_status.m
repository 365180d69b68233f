## kb = process_status (field)
##
## A field of this process's /proc/self/status in kB, e.g. "VmRSS".
function kb = process_status (field)
  text = fileread ("/proc/self/status");
  kb = str2double (regexp (text, [field ":\\s*(\\d+) kB"], "tokens", "once"){1});
endfunction
