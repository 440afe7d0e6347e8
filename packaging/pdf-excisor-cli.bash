# bash completion for pdf-excisor-cli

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

    case $command in
        "")
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
            else
                COMPREPLY=($(compgen -W 'info delete' -- "$cur"))
            fi
            ;;
        info)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--help' -- "$cur"))
            else
                _filedir '@(pdf|PDF)'
            fi
            ;;
        delete)
            if [[ $prev == -o ]]; then
                _filedir '@(pdf|PDF)'
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-o --force --page-bookmarks --pages-only --quiet
                    --help' -- "$cur"))
            else
                # FILE first; the range that follows is typed, not completed.
                local positional=0
                for ((i = i + 1; i < cword; i++)); do
                    if [[ ${words[i]} == -o ]]; then
                        ((i++))
                    elif [[ ${words[i]} != --* ]]; then
                        ((positional++))
                    fi
                done
                ((positional == 0)) && _filedir '@(pdf|PDF)'
            fi
            ;;
    esac
} && complete -F _pdf_excisor_cli pdf-excisor-cli
