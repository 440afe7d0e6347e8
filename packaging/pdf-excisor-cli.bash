# bash completion for pdf-excisor-cli

# The options of $1 not yet on the line (-o and --replace-input exclude
# each other), as a word list.
_pdf_excisor_cli_unused() {
    local option word given
    for option in $1; do
        given=""
        for word in "${words[@]:1:cword-1}"; do
            if [[ $word == "$option" ]] ||
                [[ $option == -o && $word == --replace-input ]] ||
                [[ $option == --replace-input && $word == -o ]]; then
                given=1
                break
            fi
        done
        [[ -z $given ]] && printf '%s\n' "$option"
    done
}

_pdf_excisor_cli() {
    local cur prev words cword
    _init_completion || return

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            info | delete)
                command=${words[i]}
                break
                ;;
        esac
    done

    # PDF files whatever the case of their extension.
    local pdf='@([pP][dD][fF])'
    case $command in
        "")
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$(_pdf_excisor_cli_unused '--help --version')" -- "$cur"))
            else
                COMPREPLY=($(compgen -W 'info delete' -- "$cur"))
            fi
            ;;
        info)
            if [[ $prev == --password-file ]]; then
                _filedir
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$(_pdf_excisor_cli_unused '--json --password-file
                    --help')" -- "$cur"))
            else
                _filedir "$pdf"
            fi
            ;;
        delete)
            if [[ $prev == -o ]]; then
                _filedir "$pdf"
            elif [[ $prev == --password-file ]]; then
                # The password is the first line of any file.
                _filedir
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$(_pdf_excisor_cli_unused '-o --replace-input --force
                    --page-bookmarks --pages-only --password-file --decrypt --quiet
                    --help')" -- "$cur"))
            else
                # FILE first; the range that follows is typed, not completed.
                local positional=0
                for ((i = i + 1; i < cword; i++)); do
                    if [[ ${words[i]} == -o || ${words[i]} == --password-file ]]; then
                        ((i++))
                    elif [[ ${words[i]} != -?* ]]; then
                        ((positional++))
                    fi
                done
                ((positional == 0)) && _filedir "$pdf"
            fi
            ;;
    esac
} && complete -F _pdf_excisor_cli pdf-excisor-cli
