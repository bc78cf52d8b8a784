# fish completion for olvanta-cli
function __olvanta_cli_files
    set -l token (commandline -ct)
    for f in $token*
        if test -d $f
            printf '%s/\n' $f
        else if string match -qri '\.(cer|crt|pem|der|pfx|p12|p7b|p7c|key)$' -- $f
            printf '%s\n' $f
        end
    end
end

complete -c olvanta-cli -f
complete -c olvanta-cli -n __fish_use_subcommand -a report -d 'Analyse the files and write a report'
complete -c olvanta-cli -n __fish_use_subcommand -a convert -d 'Save a converted copy of one certificate'
complete -c olvanta-cli -n __fish_use_subcommand -l help -d 'Show the usage'
complete -c olvanta-cli -n __fish_use_subcommand -l version -d 'Show the version'

set -l cmds 'report convert'
complete -c olvanta-cli -n "__fish_seen_subcommand_from $cmds" -a '(__olvanta_cli_files)'
complete -c olvanta-cli -n "__fish_seen_subcommand_from $cmds" -l at -x -d 'Evaluate at this RFC 3339 instant'
complete -c olvanta-cli -n "__fish_seen_subcommand_from $cmds" -l expiring-soon-days -x -d 'Threshold for expiring-soon warnings'
complete -c olvanta-cli -n "__fish_seen_subcommand_from $cmds" -s r -l recursive -d 'Also the files in subfolders'
complete -c olvanta-cli -n "__fish_seen_subcommand_from $cmds" -l max-files -x -d 'Take in at most N files'
complete -c olvanta-cli -n "__fish_seen_subcommand_from $cmds" -l password-file -r -F -d 'First line unlocks the PKCS#12 files'
complete -c olvanta-cli -n "__fish_seen_subcommand_from $cmds" -l out -r -F -d 'Write to this new file'
complete -c olvanta-cli -n '__fish_seen_subcommand_from report' -l format -x -a 'json html text' -d 'Form of the report'
complete -c olvanta-cli -n '__fish_seen_subcommand_from report' -l color -x -a 'auto always never' -d 'Colours of the text summary'
complete -c olvanta-cli -n '__fish_seen_subcommand_from convert' -l to -x -a 'pem-chain der p7b pfx pem-chain-key key-pem pfx-compat' -d 'Conversion target'
complete -c olvanta-cli -n '__fish_seen_subcommand_from convert' -l cert -x -d 'Certificate identifier or prefix'
complete -c olvanta-cli -n '__fish_seen_subcommand_from convert' -l new-password-file -r -F -d 'First line is the new PFX password'
