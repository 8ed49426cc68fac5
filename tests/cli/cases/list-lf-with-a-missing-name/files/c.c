unsigned long gamma (const char *s)
{
}
