unsigned long gamma (const char *s)
{
    return 0;
}
