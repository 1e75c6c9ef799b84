# The fuzz targets: name, source, and the floor it exercises ("console",
# "device", "door" or "fields"). Included by the libFuzzer build and by the replay tests, which each
# define vrxapp_fuzz_target their own way. Each target keeps its inputs in
# corpus/<name>/.
vrxapp_fuzz_target(console_model console_model_fuzz.cpp console)
vrxapp_fuzz_target(text_field text_field_fuzz.cpp fields)
vrxapp_fuzz_target(phone_field phone_field_fuzz.cpp fields)
vrxapp_fuzz_target(key_decoder key_decoder_fuzz.cpp device)
vrxapp_fuzz_target(presenter presenter_fuzz.cpp device)
vrxapp_fuzz_target(telnet telnet_fuzz.cpp door)
