# Every fuzz target: fuzz/<name>.cpp, the libraries it links, its seed corpus
# folder under fuzz/, and FILE_SERVICE for a target that downloads from a file
# service on 127.0.0.1 (it needs the development certificates and the product
# CA the loader trusts). Read by fuzz/CMakeLists.txt (clang, libFuzzer) and by
# tests/fuzz_replay (the suite's compiler, replaying each corpus as a test);
# each defines quorvel_fuzz_target(<name> CORPUS <folder> [FILE_SERVICE] LIBS ...).
quorvel_fuzz_target(fuzz_dispatch CORPUS corpus LIBS quorvel::network)
quorvel_fuzz_target(fuzz_converters CORPUS corpus_converters LIBS quorvel::messages quorvel::config)
quorvel_fuzz_target(fuzz_http_reply CORPUS corpus_http_reply LIBS quorvel::files)
quorvel_fuzz_target(fuzz_file_answers CORPUS corpus_file_answers FILE_SERVICE
    LIBS quorvel::files quorvel::crypto quorvel::config)
quorvel_fuzz_target(fuzz_file_download CORPUS corpus_file_download FILE_SERVICE LIBS quorvel::files)
quorvel_fuzz_target(fuzz_stored_files CORPUS corpus_stored_files
    LIBS quorvel::files_ui quorvel::network quorvel::crypto quorvel::config)
quorvel_fuzz_target(fuzz_vault CORPUS corpus_vault
    LIBS quorvel::notes_commands quorvel::notes_records quorvel::crypto Qt5::Test)
quorvel_fuzz_target(fuzz_organisation CORPUS corpus_organisation
    LIBS quorvel::admin_presenter quorvel::admin_commands Qt5::Test)
quorvel_fuzz_target(fuzz_call_signalling CORPUS corpus_call_signalling
    LIBS quorvel::calls quorvel::calls_engine_loopback quorvel::network quorvel::crypto
         quorvel::config OpenSSL::Crypto)
quorvel_fuzz_target(fuzz_settings CORPUS corpus_settings LIBS quorvel::settings quorvel::config)
quorvel_fuzz_target(fuzz_pictures CORPUS corpus_pictures LIBS quorvel::common)
